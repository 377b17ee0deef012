#include "linux/maildir/ParsedMessages.h"

#include <sys/stat.h>

namespace qb::maildir {

namespace {

bool sameFile(const struct stat& st, dev_t device, ino_t inode, off_t size,
              const struct timespec& mtime) {
  return st.st_dev == device && st.st_ino == inode && st.st_size == size &&
         st.st_mtim.tv_sec == mtime.tv_sec && st.st_mtim.tv_nsec == mtime.tv_nsec;
}

}  // namespace

std::shared_ptr<MimeMessage> ParsedMessages::get(const std::filesystem::path& file) {
  struct stat st {};
  bool present = ::stat(file.c_str(), &st) == 0;
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->file != file) continue;
    if (present && sameFile(st, it->device, it->inode, it->size, it->mtime)) {
      entries_.splice(entries_.begin(), entries_, it);
      return entries_.front().message;
    }
    entries_.erase(it);
    break;
  }
  auto message = std::make_shared<MimeMessage>(MimeMessage::parseFile(file));
  // A file replaced between the stat and the parse is kept under the marks of the one it
  // replaced, which the path no longer shows: it is parsed again next time.
  if (present) {
    entries_.push_front({file, st.st_dev, st.st_ino, st.st_size, st.st_mtim, message});
    if (entries_.size() > capacity_) entries_.pop_back();
  }
  return message;
}

void ParsedMessages::forget(const std::shared_ptr<MimeMessage>& message) {
  entries_.remove_if([&](const Entry& e) { return e.message == message; });
}

void ParsedMessages::forget(const std::filesystem::path& file) {
  entries_.remove_if([&](const Entry& e) { return e.file == file; });
}

}  // namespace qb::maildir
