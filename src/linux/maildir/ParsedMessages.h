#pragma once

#include <filesystem>
#include <list>
#include <memory>
#include <string>

#include "linux/common/FileStamp.h"
#include "linux/maildir/MimeMessage.h"
#include "linux/maildir/ParseAhead.h"

namespace qb::maildir {

// The last few messages parsed from stored files, so that the many readers of one mail (its
// item, the store-access view of it, the filters of a folder) parse it once. An entry is used
// only while the file is still the one parsed (same inode, size and times), and a holder that
// wants to change its message first takes it out with forget(), so that nobody reads changes
// that were never saved.
//
// A reader going through a folder names the file it expects to read after the one it reads
// (readAhead()); that file is parsed on a thread of its own meanwhile (ParseAhead).
class ParsedMessages {
 public:
  explicit ParsedMessages(std::size_t capacity = 4) : capacity_(capacity) {}

  // Throws PlatformError when the file cannot be read.
  std::shared_ptr<MimeMessage> get(const std::filesystem::path& file);
  // The message a holder has just written to `file`, byte for byte: its readers get it instead of
  // a parse of the file, while the file keeps the marks it has now. The holder lets go of it.
  void adopt(const std::filesystem::path& file, std::shared_ptr<MimeMessage> message);
  void forget(const std::shared_ptr<MimeMessage>& message);
  // The file is gone or renamed: its parse would only keep the old file open.
  void forget(const std::filesystem::path& file);
  // Once `file` is asked for, `next` is parsed ahead. Only the last such pair counts.
  void readAhead(const std::filesystem::path& file, const std::filesystem::path& next);

  ParseAhead::Counts aheadCounts() const { return ahead_.counts(); }

 private:
  struct Entry {
    std::filesystem::path file;
    linux_::FileStamp stamp;
    std::shared_ptr<MimeMessage> message;
  };
  void remember(const std::filesystem::path& file, const linux_::FileStamp& stamp,
                std::shared_ptr<MimeMessage> message);

  std::size_t capacity_;
  std::list<Entry> entries_;  // most recently used first
  std::string aheadAfter_;    // readAhead()'s pair, "" when none
  std::string aheadNext_;
  // Last: its thread stops before the entries go.
  ParseAhead ahead_;
};

}  // namespace qb::maildir
