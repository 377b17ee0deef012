#pragma once

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

// Small durable file-system steps the store is built from. Each throws PlatformError with the
// path and the system's reason when it fails.
namespace qb::maildir {

// Owns a file descriptor and closes it when it goes.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd();
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Writes all of `data`, resuming after interruptions and short writes; false with errno set
// when the system refuses (never throws, for callers with error rules of their own).
bool writeFully(int fd, const char* data, std::size_t len);

// Creates a Maildir's cur/, new/ and tmp/ (and the folder itself) where missing.
void makeMaildirDirs(const std::filesystem::path& dir);
// Appends text to the file (creating it) and syncs it.
void appendDurably(const std::filesystem::path& file, const std::string& text);
// Replaces the file's content atomically: a temporary of its own name beside it, synced,
// renamed over it. Processes that replace the same file at once never share a temporary.
void replaceDurably(const std::filesystem::path& file, const std::string& text);
// Creates the file with the text unless it exists, atomically in the same way: the file is
// either absent or complete, never half-written. False (nothing changed) when another process
// created it first; the caller then reads the one that is there.
bool createDurably(const std::filesystem::path& file, const std::string& text);
// Syncs a directory so that renames and unlinks in it survive a power loss.
void syncDirectory(const std::filesystem::path& dir);
// Creates the file exclusively, lets `write` fill the descriptor, syncs and closes it. On
// failure the half-written file is removed.
void writeNewFile(const std::filesystem::path& file, const std::function<void(int fd)>& write);
// Sets a file's modification time (seconds and nanoseconds), keeping its access time.
void setModificationTime(const std::filesystem::path& file, const struct timespec& mtime);
struct timespec modificationTime(const std::filesystem::path& file);
// rename(2) that throws; never replaces an existing target.
void renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);
void unlinkFile(const std::filesystem::path& file);
// The same two steps for a file that another program may rename at any moment: false when
// `from` (or, for the unlink, `file`) is no longer there under that name, instead of an error.
bool linkNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);
bool unlinkIfPresent(const std::filesystem::path& file);

// An exclusive advisory lock (flock) on a file, held for the object's lifetime. Another process
// that opens the same store waits while a write is between its steps, instead of taking the
// half-done write for a crashed one.
class FileLock {
 public:
  explicit FileLock(const std::filesystem::path& file);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_;
};

}  // namespace qb::maildir
