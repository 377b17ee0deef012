#include "linux/maildir/FileOps.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/platform/Error.h"

namespace qb::maildir {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& what, const fs::path& path, int err) {
  long number = err == ENOENT ? 53 : err == EACCES || err == EPERM ? 70 : err == ENOSPC ? 61 : 75;
  throw PlatformError(number, what + " " + path.string() + ": " + std::strerror(err));
}

void writeAll(int fd, const std::string& text, const fs::path& path) {
  if (!writeFully(fd, text.data(), text.size())) fail("Cannot write", path, errno);
}

void syncAndClose(Fd& fd, const fs::path& path) {
  if (::fsync(fd.get()) != 0) fail("Cannot sync", path, errno);
  if (::close(fd.release()) != 0) fail("Cannot close", path, errno);
}

}  // namespace

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

bool writeFully(int fd, const char* data, std::size_t len) {
  while (len > 0) {
    ssize_t n = ::write(fd, data, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    data += n;
    len -= static_cast<std::size_t>(n);
  }
  return true;
}

void makeMaildirDirs(const fs::path& dir) {
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(dir / sub);
}

void appendDurably(const fs::path& file, const std::string& text) {
  Fd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
  if (fd.get() < 0) fail("Cannot open", file, errno);
  writeAll(fd.get(), text, file);
  syncAndClose(fd, file);
}

void replaceDurably(const fs::path& file, const std::string& text) {
  fs::path tmp = file;
  tmp += ".new";
  ::unlink(tmp.c_str());
  writeNewFile(tmp, [&](int fd) { writeAll(fd, text, tmp); });
  if (::rename(tmp.c_str(), file.c_str()) != 0) fail("Cannot rename", tmp, errno);
  syncDirectory(file.parent_path());
}

void syncDirectory(const fs::path& dir) {
  Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) fail("Cannot open", dir, errno);
  if (::fsync(fd.get()) != 0) fail("Cannot sync", dir, errno);
}

void writeNewFile(const fs::path& file, const std::function<void(int fd)>& write) {
  Fd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (fd.get() < 0) fail("Cannot create", file, errno);
  try {
    write(fd.get());
    syncAndClose(fd, file);
  } catch (...) {
    ::unlink(file.c_str());
    throw;
  }
}

void setModificationTime(const fs::path& file, const struct timespec& mtime) {
  struct timespec times[2] = {{0, UTIME_OMIT}, mtime};
  if (::utimensat(AT_FDCWD, file.c_str(), times, 0) != 0)
    fail("Cannot set the time of", file, errno);
}

struct timespec modificationTime(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) fail("Cannot read", file, errno);
  return st.st_mtim;
}

void renameNoReplace(const fs::path& from, const fs::path& to) {
  // link + unlink never replaces an existing target, where rename would.
  if (::link(from.c_str(), to.c_str()) != 0) {
    if (errno == EEXIST) fail("Cannot rename, target exists:", to, errno);
    if (::rename(from.c_str(), to.c_str()) != 0) fail("Cannot rename", from, errno);
    return;
  }
  if (::unlink(from.c_str()) != 0) fail("Cannot remove", from, errno);
}

void unlinkFile(const fs::path& file) {
  if (::unlink(file.c_str()) != 0) fail("Cannot remove", file, errno);
}

bool linkNoReplace(const fs::path& from, const fs::path& to) {
  if (::link(from.c_str(), to.c_str()) == 0) return true;
  int err = errno;
  // ENOENT also stands for a missing target directory, which is an error of its own.
  if (err == ENOENT && ::access(to.parent_path().c_str(), F_OK) == 0) return false;
  if (err == EEXIST) fail("Cannot rename, target exists:", to, err);
  fail("Cannot rename", from, err);
}

bool unlinkIfPresent(const fs::path& file) {
  if (::unlink(file.c_str()) == 0) return true;
  if (errno == ENOENT) return false;
  fail("Cannot remove", file, errno);
}

FileLock::FileLock(const fs::path& file)
    : fd_(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
  if (fd_ < 0) fail("Cannot open", file, errno);
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    int err = errno;
    ::close(fd_);
    fail("Cannot lock", file, err);
  }
}

FileLock::~FileLock() {
  ::close(fd_);
}

}  // namespace qb::maildir
