#include "linux/maildir/ParsedMessages.h"

#include <sys/stat.h>

#include <utility>

namespace qb::maildir {

std::shared_ptr<MimeMessage> ParsedMessages::get(const std::filesystem::path& file) {
  struct stat st {};
  bool present = ::stat(file.c_str(), &st) == 0;
  std::shared_ptr<MimeMessage> message;
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->file != file) continue;
    if (present && it->stamp == linux_::FileStamp::of(st)) {
      entries_.splice(entries_.begin(), entries_, it);
      message = entries_.front().message;
    } else {
      entries_.erase(it);
    }
    break;
  }
  if (!message && present) {
    message = ahead_.take(file, linux_::FileStamp::of(st));
    if (message) remember(file, linux_::FileStamp::of(st), message);
  }
  // Started before this file is parsed, so that both are parsed at once.
  if (!aheadAfter_.empty() && file.native() == aheadAfter_) {
    aheadAfter_.clear();
    ahead_.request(std::exchange(aheadNext_, std::string()));
  }
  if (message) return message;
  message = std::make_shared<MimeMessage>(MimeMessage::parseFile(file));
  // A file replaced between the stat and the parse is kept under the marks of the one it
  // replaced, which the path no longer shows: it is parsed again next time.
  if (present) remember(file, linux_::FileStamp::of(st), message);
  return message;
}

void ParsedMessages::remember(const std::filesystem::path& file, const linux_::FileStamp& stamp,
                              std::shared_ptr<MimeMessage> message) {
  entries_.push_front({file, stamp, std::move(message)});
  if (entries_.size() > capacity_) entries_.pop_back();
}

void ParsedMessages::adopt(const std::filesystem::path& file,
                           std::shared_ptr<MimeMessage> message) {
  forget(file);
  // Taken right after the write: a program that changes the file later gives it other marks.
  if (auto stamp = linux_::FileStamp::ofRegularFile(file))
    remember(file, *stamp, std::move(message));
}

void ParsedMessages::forget(const std::shared_ptr<MimeMessage>& message) {
  entries_.remove_if([&](const Entry& e) { return e.message == message; });
}

void ParsedMessages::forget(const std::filesystem::path& file) {
  entries_.remove_if([&](const Entry& e) { return e.file == file; });
  ahead_.forget(file);
}

void ParsedMessages::readAhead(const std::filesystem::path& file,
                               const std::filesystem::path& next) {
  aheadAfter_ = file.native();
  aheadNext_ = next.native();
}

}  // namespace qb::maildir
