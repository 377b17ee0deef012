#include "linux/common/WrittenDigests.h"

#include <algorithm>

namespace qb::linux_ {

namespace {

bool sameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

void WrittenDigests::remember(const std::filesystem::path& path, const std::string& md5) {
  struct stat info {};
  if (md5.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  std::erase_if(entries_,
                [&](const Entry& e) { return e.device == info.st_dev && e.inode == info.st_ino; });
  entries_.push_back({info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim, md5});
  if (entries_.size() > kKept) entries_.pop_front();
}

std::optional<std::string> WrittenDigests::md5Of(const std::filesystem::path& path) const {
  if (entries_.empty()) return std::nullopt;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
    return e.device == info.st_dev && e.inode == info.st_ino && e.size == info.st_size &&
           sameTime(e.modified, info.st_mtim) && sameTime(e.changed, info.st_ctim);
  });
  if (found == entries_.end()) return std::nullopt;
  return found->md5;
}

}  // namespace qb::linux_
