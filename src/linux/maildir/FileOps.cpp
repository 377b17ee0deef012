/*
 * Wraps the POSIX calls a Maildir store needs, namely directory creation, modification times,
 * unlinking and an exclusive flock, turning each failing errno into an error that names the path.
 * FileLock's constructor does not return until it holds the lock.
 */
#include "linux/maildir/FileOps.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "linux/common/ErrnoNumber.h"

namespace qb::maildir {

namespace fs = std::filesystem;

using linux_::errnoError;

void makeMaildirDirs(const fs::path& dir) {
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(dir / sub);
}

void setModificationTime(const fs::path& file, const struct timespec& mtime) {
  // UTIME_OMIT leaves the access time as it is; only the second entry, the modification time, is
  // written.
  struct timespec times[2] = {{0, UTIME_OMIT}, mtime};
  if (::utimensat(AT_FDCWD, file.c_str(), times, 0) != 0)
    throw errnoError(errno, "Cannot set the time of " + file.string());
}

struct timespec modificationTime(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) throw errnoError(errno, "Cannot read " + file.string());
  // st_mtim keeps nanoseconds, the same precision setModificationTime writes back.
  return st.st_mtim;
}

void unlinkFile(const fs::path& file) {
  if (::unlink(file.c_str()) != 0) throw errnoError(errno, "Cannot remove " + file.string());
}

bool unlinkIfPresent(const fs::path& file) {
  if (::unlink(file.c_str()) == 0) return true;
  // ENOENT means the file was already renamed or removed; any other errno still throws.
  if (errno == ENOENT) return false;
  throw errnoError(errno, "Cannot remove " + file.string());
}

FileLock::FileLock(const fs::path& file)
    : fd_(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
  if (!fd_) throw errnoError(errno, "Cannot open " + file.string());
  // Blocks until the lock is granted, retrying when a signal interrupts the wait.
  while (::flock(fd_.get(), LOCK_EX) != 0) {
    if (errno != EINTR) throw errnoError(errno, "Cannot lock " + file.string());
  }
}

}  // namespace qb::maildir
