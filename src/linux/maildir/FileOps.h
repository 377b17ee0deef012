#pragma once

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

// Small durable file-system steps the store is built from. Each throws PlatformError with the
// path and the system's reason when it fails.
namespace qb::maildir {

// Creates a Maildir's cur/, new/ and tmp/ (and the folder itself) where missing.
void makeMaildirDirs(const std::filesystem::path& dir);
// Appends text to the file (creating it) and syncs it.
void appendDurably(const std::filesystem::path& file, const std::string& text);
// Replaces the file's content atomically: a temporary beside it, synced, renamed over it.
void replaceDurably(const std::filesystem::path& file, const std::string& text);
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
