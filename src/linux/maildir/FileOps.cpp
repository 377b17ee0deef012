#include "linux/maildir/FileOps.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/platform/Error.h"
#include "linux/common/ErrnoNumber.h"

namespace qb::maildir {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& what, const fs::path& path, int err) {
  throw PlatformError(linux_::errorNumberOf(err),
                      what + " " + path.string() + ": " + linux_::errorTextOf(err));
}

void writeAll(int fd, const std::string& text, const fs::path& path) {
  if (!writeFully(fd, text.data(), text.size())) fail("Cannot write", path, errno);
}

void syncAndClose(Fd& fd, const fs::path& path) {
  if (::fsync(fd.get()) != 0) fail("Cannot sync", path, errno);
  if (::close(fd.release()) != 0) fail("Cannot close", path, errno);
}

// Writes the text to a fresh, synced file beside `file` under a name no other process uses.
// The caller moves it into place and removes it when that fails.
fs::path writeTemporaryBeside(const fs::path& file, const std::string& text) {
  std::string name = file.string() + ".new-XXXXXX";
  Fd fd(::mkostemp(name.data(), O_CLOEXEC));
  if (fd.get() < 0) fail("Cannot create", name, errno);
  try {
    writeAll(fd.get(), text, name);
    syncAndClose(fd, name);
  } catch (...) {
    ::unlink(name.c_str());
    throw;
  }
  return name;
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
  const fs::path tmp = writeTemporaryBeside(file, text);
  if (::rename(tmp.c_str(), file.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    fail("Cannot rename", tmp, err);
  }
  syncDirectory(file.parent_path());
}

bool createDurably(const fs::path& file, const std::string& text) {
  const fs::path tmp = writeTemporaryBeside(file, text);
  // Neither step replaces an existing file: of several processes creating it at once, one
  // wins. link() serves file systems whose rename cannot refuse to replace.
  const bool renamed =
      ::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE) == 0;
  bool created = renamed;
  int err = errno;
  if (!renamed && err != EEXIST) {
    created = ::link(tmp.c_str(), file.c_str()) == 0;
    err = errno;
  }
  if (!renamed) ::unlink(tmp.c_str());
  if (!created && err != EEXIST) fail("Cannot create", file, err);
  if (created) syncDirectory(file.parent_path());
  return created;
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
