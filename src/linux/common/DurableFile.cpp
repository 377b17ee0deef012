#include "linux/common/DurableFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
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

// A hidden name of fixed length, whatever the length of the target's name, so that a target
// near the file system's name limit can still be written.
std::string temporaryName() {
  thread_local std::random_device random;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%08x%08x", random(), random());
  return ".~qb-" + std::string(hex) + ".new";
}

// Opens a fresh file in `folder` under a name no other process uses, never through a link.
Fd openTemporary(const fs::path& folder, mode_t mode, fs::path& name, const std::string& what) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = folder / temporaryName();
    Fd fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (fd) return fd;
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
fs::path writeTemporaryBeside(const fs::path& target, const FileWriter& write, mode_t mode,
                              const std::string& what, bool sync = true) {
  fs::path name;
  Fd fd = openTemporary(folderOf(target), mode, name, what);
  try {
    write(fd.get());
    if (sync)
      syncAndClose(fd, what);
    else if (fd.close() != 0)
      throw errnoError(errno, what);
  } catch (...) {
    ::unlink(name.c_str());
    throw;
  }
  return name;
}

FileWriter bytesWriter(std::string_view bytes, const std::string& what) {
  return [bytes, &what](int fd) { writeAll(fd, bytes, what); };
}

}  // namespace

void writeNewFile(const fs::path& file, const FileWriter& write, mode_t mode) {
  Fd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!fd) throw errnoError(errno, "Cannot create " + file.string());
  try {
    write(fd.get());
    syncAndClose(fd, "Cannot sync " + file.string());
  } catch (...) {
    ::unlink(file.c_str());
    throw;
  }
}

namespace {

void replace(const fs::path& target, const FileWriter& write, mode_t mode, bool sync) {
  const std::string what = "Cannot write " + target.string();
  const fs::path temporary = writeTemporaryBeside(target, write, mode, what, sync);
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(temporary.c_str());
    throw errnoError(err, what);
  }
  if (sync) syncDirectory(folderOf(target));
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
  const fs::path temporary = writeTemporaryBeside(target, bytesWriter(bytes, what), mode, what);
  RenameOutcome outcome;
  try {
    outcome = tryRenameNoReplace(temporary, target);
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
  if (outcome != RenameOutcome::Renamed) ::unlink(temporary.c_str());
  if (outcome == RenameOutcome::TargetExists) return false;
  if (outcome == RenameOutcome::SourceGone) throw errnoError(ENOENT, what);
  syncDirectory(folderOf(target));
  return true;
}

void appendDurably(const fs::path& file, std::string_view bytes) {
  Fd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
  if (!fd) throw errnoError(errno, "Cannot open " + file.string());
  const std::string what = "Cannot write " + file.string();
  writeAll(fd.get(), bytes, what);
  syncAndClose(fd, what);
}

}  // namespace qb::linux_
