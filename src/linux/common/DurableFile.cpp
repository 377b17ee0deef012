#include "linux/common/DurableFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <string>

#include "linux/common/ErrnoNumber.h"
#include "linux/common/Fd.h"
#include "linux/common/RenameNoReplace.h"
#include "linux/common/SyncDirectory.h"
#include "linux/common/WriteAll.h"

namespace qb::linux_ {

namespace fs = std::filesystem;

namespace {

fs::path folderOf(const fs::path& target) {
  return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

constexpr std::string_view kTemporaryPrefix = ".~qb-";
constexpr std::string_view kTemporarySuffix = ".new";

// A hidden name of fixed length, whatever the length of the target's name, so that a target
// near the file system's name limit can still be written.
std::string temporaryName() {
  thread_local std::random_device random;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%08x%08x", random(), random());
  return std::string(kTemporaryPrefix) + hex + std::string(kTemporarySuffix);
}

bool isTemporaryName(std::string_view name) {
  return name.size() == kTemporaryPrefix.size() + 16 + kTemporarySuffix.size() &&
         name.substr(0, kTemporaryPrefix.size()) == kTemporaryPrefix &&
         name.substr(name.size() - kTemporarySuffix.size()) == kTemporarySuffix;
}

// Removes the fresh files that writers killed in `folder` left behind: a writer holds a lock on
// its fresh file from its creation until it has moved it into place, so one that nobody holds
// is a dead writer's. Done once per folder and process, before the first file is written there.
void removeAbandoned(const fs::path& folder) {
  static std::mutex mutex;
  static std::set<fs::path> done;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (!done.insert(folder).second) return;
  }
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const int dirFd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    if (!isTemporaryName(entry->d_name)) continue;
    Fd fd(::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    // Only the file that was locked, not another one that took its name meanwhile.
    struct stat locked {
    }, named{};
    if (::fstat(fd.get(), &locked) == 0 &&
        ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        locked.st_ino == named.st_ino && locked.st_dev == named.st_dev)
      ::unlinkat(dirFd, entry->d_name, 0);
  }
  ::closedir(dir);
}

// A fresh file beside its target, written and closed; `lock` holds the writer's lock on it until
// it has been moved into place or removed (see removeAbandoned).
struct Temporary {
  fs::path name;
  Fd lock;
};

// Opens a fresh file in `folder` under a name no other process uses, never through a link, and
// locks it; `lock` shares the lock, so that it outlives the descriptor returned. Where the file
// system can, the file is made without a name, locked and only then named, so that no cleaner
// ever sees it unlocked; elsewhere it is locked right after its creation.
Fd openTemporary(const fs::path& folder, mode_t mode, Temporary& temporary,
                 const std::string& what) {
  removeAbandoned(folder);
  Fd unnamed(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
  if (unnamed && ::flock(unnamed.get(), LOCK_EX) == 0) {
    const std::string self = "/proc/self/fd/" + std::to_string(unnamed.get());
    for (int attempt = 0; attempt < 100; ++attempt) {
      temporary.name = folder / temporaryName();
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.name.c_str(), AT_SYMLINK_FOLLOW) ==
          0) {
        temporary.lock = Fd(::dup(unnamed.get()));
        return unnamed;
      }
      if (errno != EEXIST) break;
    }
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary.name = folder / temporaryName();
    Fd fd(
        ::open(temporary.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (fd) {
      while (::flock(fd.get(), LOCK_EX) != 0 && errno == EINTR) {
      }
      temporary.lock = Fd(::dup(fd.get()));
      return fd;
    }
    if (errno != EEXIST) throw errnoError(errno, what, ErrPathNotFound);
  }
  throw errnoError(EEXIST, what);
}

void syncAndClose(Fd& fd, const std::string& what) {
  if (::fsync(fd.get()) != 0) throw errnoError(errno, what);
  if (fd.close() != 0) throw errnoError(errno, what);
}

// Writes a complete, synced file beside `target` for the caller to move into place; on failure
// nothing is left.
Temporary writeTemporaryBeside(const fs::path& target, const FileWriter& write, mode_t mode,
                               const std::string& what, bool sync = true) {
  Temporary temporary;
  Fd fd = openTemporary(folderOf(target), mode, temporary, what);
  try {
    write(fd.get());
    if (sync)
      syncAndClose(fd, what);
    else if (fd.close() != 0)
      throw errnoError(errno, what);
  } catch (...) {
    ::unlink(temporary.name.c_str());
    throw;
  }
  return temporary;
}

FileWriter bytesWriter(std::string_view bytes, const std::string& what) {
  return [bytes, &what](int fd) { writeAll(fd, bytes, what); };
}

}  // namespace

void writeNewFile(const fs::path& file, const FileWriter& write, mode_t mode, bool sync) {
  Fd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!fd) throw errnoError(errno, "Cannot create " + file.string());
  try {
    write(fd.get());
    if (sync)
      syncAndClose(fd, "Cannot sync " + file.string());
    else if (fd.close() != 0)
      throw errnoError(errno, "Cannot write " + file.string());
  } catch (...) {
    ::unlink(file.c_str());
    throw;
  }
}

namespace {

void replace(const fs::path& target, const FileWriter& write, mode_t mode, bool sync) {
  const std::string what = "Cannot write " + target.string();
  const Temporary temporary = writeTemporaryBeside(target, write, mode, what, sync);
  struct stat before {};
  const bool existed = ::lstat(target.c_str(), &before) == 0;
  if (::rename(temporary.name.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(temporary.name.c_str());
    throw errnoError(err, what);
  }
  if (!sync) return;
  try {
    syncDirectory(folderOf(target));
  } catch (...) {
    // The rename may not last: a file that was not there is taken away again, so that the
    // caller, who is told of the failure, finds no file it does not know of.
    if (!existed) ::unlink(target.c_str());
    throw;
  }
}

}  // namespace

void replaceAtomically(const fs::path& target, const FileWriter& write, mode_t mode) {
  replace(target, write, mode, true);
}

void replaceUnsynced(const fs::path& target, const FileWriter& write, mode_t mode) {
  replace(target, write, mode, false);
}

void replaceAtomically(const fs::path& target, std::string_view bytes, mode_t mode) {
  const std::string what = "Cannot write " + target.string();
  replaceAtomically(target, bytesWriter(bytes, what), mode);
}

bool createAtomically(const fs::path& target, std::string_view bytes, mode_t mode) {
  const std::string what = "Cannot create " + target.string();
  const Temporary temporary = writeTemporaryBeside(target, bytesWriter(bytes, what), mode, what);
  RenameOutcome outcome;
  try {
    outcome = tryRenameNoReplace(temporary.name, target);
  } catch (...) {
    ::unlink(temporary.name.c_str());
    throw;
  }
  if (outcome != RenameOutcome::Renamed) ::unlink(temporary.name.c_str());
  if (outcome == RenameOutcome::TargetExists) return false;
  if (outcome == RenameOutcome::SourceGone) throw errnoError(ENOENT, what);
  try {
    syncDirectory(folderOf(target));
  } catch (...) {
    ::unlink(target.c_str());  // as in replace(): the caller is told it was not created
    throw;
  }
  return true;
}

namespace {

void append(const fs::path& file, std::string_view bytes, bool sync) {
  Fd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
  if (!fd) throw errnoError(errno, "Cannot open " + file.string());
  const std::string what = "Cannot write " + file.string();
  writeAll(fd.get(), bytes, what);
  if (sync)
    syncAndClose(fd, what);
  else if (fd.close() != 0)
    throw errnoError(errno, what);
}

}  // namespace

void appendDurably(const fs::path& file, std::string_view bytes) {
  append(file, bytes, true);
}

void appendUnsynced(const fs::path& file, std::string_view bytes) {
  append(file, bytes, false);
}

}  // namespace qb::linux_
