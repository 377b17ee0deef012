#pragma once

#include <ctime>
#include <filesystem>

#include "linux/common/Fd.h"

// The Maildir's own file-system steps, beside the durable writing every Linux library shares
// (linux/common/DurableFile.h). Each throws PlatformError with the path and the system's reason
// when it fails.
namespace qb::maildir {

// Creates a Maildir's cur/, new/ and tmp/ (and the folder itself) where missing.
void makeMaildirDirs(const std::filesystem::path& dir);
// Sets a file's modification time (seconds and nanoseconds), keeping its access time.
void setModificationTime(const std::filesystem::path& file, const struct timespec& mtime);
struct timespec modificationTime(const std::filesystem::path& file);
void unlinkFile(const std::filesystem::path& file);
// The same for a file that another program may rename at any moment: false when `file` is no
// longer there under that name, instead of an error.
bool unlinkIfPresent(const std::filesystem::path& file);

// An exclusive advisory lock (flock) on a file, held for the object's lifetime. Another process
// that opens the same store waits while a write is between its steps, instead of taking the
// half-done write for a crashed one.
class FileLock {
 public:
  explicit FileLock(const std::filesystem::path& file);

 private:
  linux_::Fd fd_;
};

}  // namespace qb::maildir
