#include "linux/maildir/ParsedMessages.h"

#include <sys/stat.h>

namespace qb::maildir {

namespace {

bool sameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The change time too: a program may put the mtime back after changing a file, and nobody can
// put back the change time.
bool sameFile(const struct stat& st, dev_t device, ino_t inode, off_t size,
              const struct timespec& mtime, const struct timespec& ctime) {
  return st.st_dev == device && st.st_ino == inode && st.st_size == size &&
         sameTime(st.st_mtim, mtime) && sameTime(st.st_ctim, ctime);
}

}  // namespace

std::shared_ptr<MimeMessage> ParsedMessages::get(const std::filesystem::path& file) {
  struct stat st {};
  bool present = ::stat(file.c_str(), &st) == 0;
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->file != file) continue;
    if (present && sameFile(st, it->device, it->inode, it->size, it->mtime, it->ctime)) {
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
    entries_.push_front({file, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim, message});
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
