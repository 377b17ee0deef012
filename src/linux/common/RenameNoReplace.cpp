/*
 * Renames without ever replacing an existing target. tryRenameNoReplace tries renameat2 with
 * RENAME_NOREPLACE and falls back on a hard link only when the flag is unknown, leaving the old
 * name for the caller. Failures go through outcomeOfFailure, which turns EEXIST and a lost source
 * into outcomes and throws for the rest. renameNoReplace removes the old name after a link and
 * throws for both outcomes it cannot accept.
 */
#include "linux/common/RenameNoReplace.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "linux/common/ErrnoNumber.h"

namespace qb::linux_ {

namespace fs = std::filesystem;

namespace {

// ENOENT stands for a missing source and for a missing target folder; only the first is a
// race with another program, the second is an error of its own.
bool targetFolderExists(const fs::path& to) {
  const fs::path folder = to.parent_path();
  // An empty parent, as for a bare file name, means the working folder.
  return ::access(folder.empty() ? "." : folder.c_str(), F_OK) == 0;
}

RenameOutcome outcomeOfFailure(int err, const fs::path& from, const fs::path& to) {
  if (err == EEXIST) return RenameOutcome::TargetExists;
  // ENOENT with the folder present means the source vanished. With the folder absent it is thrown
  // as ErrPathNotFound.
  if (err == ENOENT && targetFolderExists(to)) return RenameOutcome::SourceGone;
  throw errnoError(err, "Cannot rename " + from.string(), ErrPathNotFound);
}

}  // namespace

RenameOutcome tryRenameNoReplace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return RenameOutcome::Renamed;
  const int err = errno;
  // EINVAL or ENOSYS mean the flag is not known here. link(2) also fails with EEXIST on a taken
  // name, so the fallback keeps the never-replace rule.
  if (err != EINVAL && err != ENOSYS) return outcomeOfFailure(err, from, to);
  if (::link(from.c_str(), to.c_str()) == 0) return RenameOutcome::Linked;
  return outcomeOfFailure(errno, from, to);
}

void renameNoReplace(const fs::path& from, const fs::path& to) {
  switch (tryRenameNoReplace(from, to)) {
    case RenameOutcome::Renamed:
      return;
    case RenameOutcome::Linked:
      if (::unlink(from.c_str()) != 0) throw errnoError(errno, "Cannot remove " + from.string());
      return;
    case RenameOutcome::SourceGone:
      throw errnoError(ENOENT, "Cannot rename " + from.string());
    case RenameOutcome::TargetExists:
      throw errnoError(EEXIST, "Cannot rename, target exists: " + to.string());
  }
}

}  // namespace qb::linux_
