/*
 * Keeps a short list of file stamps with their MD5s. remember adds or refreshes an entry, and
 * md5Of answers only when the file's present stamp matches a stored one in every field.
 */
#include "linux/common/WrittenDigests.h"

#include <algorithm>

namespace qb::linux_ {

void WrittenDigests::remember(const std::filesystem::path& path, const std::string& md5) {
  if (md5.empty()) return;
  const std::optional<FileStamp> stamp = FileStamp::ofRegularFile(path);
  if (!stamp) return;
  // One entry per device and inode: a file written again drops its older digest before the new one
  // is added.
  std::erase_if(entries_, [&](const Entry& e) {
    return e.stamp.device == stamp->device && e.stamp.inode == stamp->inode;
  });
  entries_.push_back({*stamp, md5});
  // Past 64 entries the oldest, at the front, is dropped.
  if (entries_.size() > kKept) entries_.pop_front();
}

std::optional<std::string> WrittenDigests::md5Of(const std::filesystem::path& path) const {
  // An empty list answers without looking at the file at all.
  if (entries_.empty()) return std::nullopt;
  const std::optional<FileStamp> stamp = FileStamp::ofRegularFile(path);
  if (!stamp) return std::nullopt;
  auto found = std::find_if(entries_.begin(), entries_.end(),
                            [&](const Entry& e) { return e.stamp == *stamp; });
  if (found == entries_.end()) return std::nullopt;
  return found->md5;
}

}  // namespace qb::linux_
