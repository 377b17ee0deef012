#pragma once

#include <filesystem>
#include <list>
#include <memory>

#include "linux/common/FileStamp.h"
#include "linux/maildir/MimeMessage.h"

namespace qb::maildir {

// The last few messages parsed from stored files, so that the many readers of one mail (its
// item, the store-access view of it, the filters of a folder) parse it once. An entry is used
// only while the file is still the one parsed (same inode, size and times), and a holder that
// wants to change its message first takes it out with forget(), so that nobody reads changes
// that were never saved.
class ParsedMessages {
 public:
  explicit ParsedMessages(std::size_t capacity = 4) : capacity_(capacity) {}

  // Throws PlatformError when the file cannot be read.
  std::shared_ptr<MimeMessage> get(const std::filesystem::path& file);
  void forget(const std::shared_ptr<MimeMessage>& message);
  // The file is gone or renamed: its parse would only keep the old file open.
  void forget(const std::filesystem::path& file);

 private:
  struct Entry {
    std::filesystem::path file;
    linux_::FileStamp stamp;
    std::shared_ptr<MimeMessage> message;
  };
  std::size_t capacity_;
  std::list<Entry> entries_;  // most recently used first
};

}  // namespace qb::maildir
