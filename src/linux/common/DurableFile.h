#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string_view>

// Files written so that a crash, a full disk or another process writing at the same moment never
// leaves them half-written. Each function throws PlatformError with the path and the system's
// reason (a full disk is ErrDiskFull, "Disk full ..."); what a writer throws passes unchanged.
namespace qb::linux_ {

// Fills the descriptor of a file being written; it may throw to give up.
using FileWriter = std::function<void(int fd)>;

// Creates `file` exclusively (never through a link), lets `write` fill it, syncs and closes it.
// A file that could not be completed is removed. Maildir's tmp/ files are made this way.
// Unsynced (`sync` false), the file is complete for every reader but may be empty after a power
// loss: only for a file that a later sync of its file system makes last before anything depends
// on it (DeferredSync.h).
void writeNewFile(const std::filesystem::path& file, const FileWriter& write, mode_t mode = 0600,
                  bool sync = true);

// Replaces `target` as a whole or not at all: `write` fills a fresh file that only this call
// uses, beside the target and created exclusively; it is synced and renamed over the target, and
// the folder is synced so that the rename lasts. Whatever sat at the target (a link included) is
// replaced, never followed. On any failure the fresh file is removed and the target is as it was.
// Errors read "Cannot write <target>: reason"; a missing folder is ErrPathNotFound.
void replaceAtomically(const std::filesystem::path& target, const FileWriter& write,
                       mode_t mode = 0600);
void replaceAtomically(const std::filesystem::path& target, std::string_view bytes,
                       mode_t mode = 0600);

// As replaceAtomically, but neither the file nor its folder is synced: the target is whole or
// absent for every reader, yet after a power loss it may be empty. Only for copies whose
// original stays where it is; DeferredSync.h makes them last together.
void replaceUnsynced(const std::filesystem::path& target, const FileWriter& write,
                     mode_t mode = 0600);

// Creates `target` with `bytes` unless it exists, in the same way: it is either absent or
// complete, never half-written. False (nothing changed) when it exists already, for instance
// because another process created it first; the caller then reads the one that is there.
bool createAtomically(const std::filesystem::path& target, std::string_view bytes,
                      mode_t mode = 0600);

// Appends to `file` (creating it) and syncs it: a journal line that lasts.
void appendDurably(const std::filesystem::path& file, std::string_view bytes);
// The same without the sync, for a line that a later sync of its file system makes last.
void appendUnsynced(const std::filesystem::path& file, std::string_view bytes);

}  // namespace qb::linux_
