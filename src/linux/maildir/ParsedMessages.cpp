#include "linux/maildir/ParsedMessages.h"

#include <sys/stat.h>

namespace qb::maildir {

std::shared_ptr<MimeMessage> ParsedMessages::get(const std::filesystem::path& file) {
  struct stat st {};
  bool present = ::stat(file.c_str(), &st) == 0;
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->file != file) continue;
    if (present && it->stamp == linux_::FileStamp::of(st)) {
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
    entries_.push_front({file, linux_::FileStamp::of(st), message});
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
