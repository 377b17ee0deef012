#pragma once

#include <filesystem>

namespace qb::linux_ {

// How a rename that must never replace its target ended.
enum class RenameOutcome {
  Renamed,       // the file now has the new name only
  Linked,        // the file system cannot refuse to replace in one step: the file was linked
                 // under the new name and still has the old one, which the caller removes
  SourceGone,    // nothing has the old name (another program renamed or removed it)
  TargetExists,  // the new name is taken; nothing changed
};

// rename(2) that never replaces an existing `to`: renameat2 with RENAME_NOREPLACE, in one step.
// Only where the file system does not know that flag (EINVAL, ENOSYS) a hard link stands in; it
// never replaces either, but leaves the file under both names until the caller removes `from`.
// Any other failure throws PlatformError "Cannot rename <from>: reason".
RenameOutcome tryRenameNoReplace(const std::filesystem::path& from,
                                 const std::filesystem::path& to);

// The same for a file only we use: a taken target throws ErrFileExists ("Cannot rename, target
// exists: <to>"), a missing source ErrFileNotFound, and after a link the source is removed.
void renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace qb::linux_
