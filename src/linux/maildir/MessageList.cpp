/*
 * Stores message files as fixed-size records that point into one string arena of names. It counts
 * the bytes that replaced, erased or dropped records leave unused and rewrites the arena once they
 * exceed half of it. A path inside the folder is kept relative to it, and at() rebuilds the full
 * path and parses the name only when asked.
 */
#include "linux/maildir/MessageList.h"

#include <algorithm>

#include "linux/maildir/MaildirFileName.h"
#include "linux/maildir/Store.h"

namespace qb::maildir {

MessageList::Record MessageList::keep(std::string_view name, std::time_t mtime) {
  Record r{static_cast<std::int64_t>(mtime), static_cast<std::uint32_t>(names_.size()),
           static_cast<std::uint16_t>(name.size())};
  names_.append(name);
  return r;
}

void MessageList::add(const MessageFile& file) {
  // Within the folder: kept relative to it; anywhere else (never from a listing): whole.
  std::string_view path = file.path.native();
  std::string_view name = path;
  // With dir_ "/m/Inbox", "/m/Inbox/cur/x:2,S" is kept as "cur/x:2,S". "/m/Inbox2/x" fails the '/'
  // check and is kept whole.
  if (!dir_.empty() && path.size() > dir_.size() + 1 && path.substr(0, dir_.size()) == dir_ &&
      path[dir_.size()] == '/')
    name = path.substr(dir_.size() + 1);
  records_.push_back(keep(name, file.mtime));
}

MessageFile MessageList::at(std::size_t i) const {
  const Record& r = records_[i];
  std::string_view name = nameOf(r);
  // A name starting with '/' was kept whole; any other name is joined to the folder directory.
  std::string path =
      !name.empty() && name.front() == '/' ? std::string(name) : dir_ + "/" + std::string(name);
  MaildirFileName parsed = MaildirFileName::parse(path.substr(path.rfind('/') + 1));
  return MessageFile{std::filesystem::path(std::move(path)), std::move(parsed.base),
                     std::move(parsed.flags), static_cast<std::time_t>(r.mtime)};
}

std::string_view MessageList::base(std::size_t i) const {
  std::string_view name = nameOf(records_[i]);
  name = name.substr(name.rfind('/') + 1);
  // For "cur/1234.host:2,S" the base is "1234.host".
  return name.substr(0, name.find(':'));
}

void MessageList::set(std::size_t i, const MessageFile& file) {
  unused_ += records_[i].length;
  add(file);
  // The new record is appended and then moved into place i, so the other records keep their order.
  records_[i] = records_.back();
  records_.pop_back();
  compact();
}

void MessageList::erase(std::size_t i) {
  unused_ += records_[i].length;
  records_.erase(records_.begin() + static_cast<long>(i));
  compact();
}

void MessageList::drop(std::size_t i) {
  unused_ += records_[i].length;
  // A zeroed record keeps its slot; compact skips it because its length is 0.
  records_[i] = Record{};
  compact();
}

void MessageList::reorder(const std::vector<std::uint32_t>& order) {
  std::vector<Record> sorted;
  sorted.reserve(records_.size());
  for (std::uint32_t k : order) sorted.push_back(records_[k]);
  records_.swap(sorted);
}

void MessageList::reverse() {
  std::reverse(records_.begin(), records_.end());
}

void MessageList::clear() {
  std::vector<Record>().swap(records_);
  std::string().swap(names_);
  unused_ = 0;
}

void MessageList::append(const MessageList& from, std::size_t i) {
  const Record& r = from.records_[i];
  records_.push_back(keep(from.nameOf(r), static_cast<std::time_t>(r.mtime)));
  if (dir_.empty()) dir_ = from.dir_;
}

void MessageList::compact() {
  // With 1000 arena bytes, 600 unused ones trigger a rewrite down to 400 bytes, while 500 unused
  // ones leave the arena as it is.
  if (unused_ * 2 <= names_.size()) return;
  std::string names;
  names.reserve(names_.size() - unused_);
  for (Record& r : records_) {
    if (r.length == 0) continue;
    std::uint32_t at = static_cast<std::uint32_t>(names.size());
    names.append(nameOf(r));
    r.name = at;
  }
  names_.swap(names);
  unused_ = 0;
}

}  // namespace qb::maildir
