#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>

#include "linux/common/DurableFile.h"

// Saving a folder of mails as files writes thousands of copies whose originals stay in the
// store. Syncing each copy and its folder costs two disk flushes per file; a batch makes them
// last together instead, with one flush per file system at its end. Nothing is lost by this: a
// copy that a power loss empties still has its original, and every step that removes an
// original or changes it (deleting, moving or rewriting a mail) calls syncDeferred() first, so
// no mail loses a part before the part's file lasts. The processing run files attachments this
// way too, and its rewrites commit as a group: see deferSyncOf().
namespace qb::linux_ {

// While one lives, copies written with replaceCopy() are renamed into place unsynced and their
// file systems remembered. finish() syncs them and throws PlatformError when that fails; the
// destructor syncs what finish() did not, quietly. Batches nest: the outermost one syncs.
class DeferredSync {
 public:
  DeferredSync();
  DeferredSync(const DeferredSync&) = delete;
  DeferredSync& operator=(const DeferredSync&) = delete;
  ~DeferredSync();
  void finish();

 private:
  bool finished_ = false;
};

// A copy of something that stays where it is: replaceAtomically() outside a batch, unsynced
// within one.
void replaceCopy(const std::filesystem::path& target, const FileWriter& write, mode_t mode = 0600);

// Makes the copies of the running batch last now (nothing when none are pending).
void syncDeferred();

// Group commit. Within a batch, a step whose order matters (a mail replaced only once what it
// depends on lasts) writes unsynced and remembers the file systems it wrote to here, then calls
// syncDeferred(): one sync per file system for everything written since the last one, instead of
// one per file and folder. False when no batch runs or the folder cannot be opened: the caller
// then syncs each file itself.
bool deferSyncOf(const std::filesystem::path& folder);

// Whether the file system of `folder` makes its changes of names (create, rename, unlink) last
// in the order they were made, as a journalling one does (ext4 with a journal, XFS, Btrfs; tmpfs):
// a later change never outlives an earlier one in a power loss, so a rename need not be synced
// before the next change that depends on it. False where that is not known (ext2, ext4 without
// a journal, network file systems): there each such step is synced before the next.
bool keepsOrderOfChanges(const std::filesystem::path& folder);

// How many file systems hold copies that are not yet synced.
std::size_t deferredFileSystems();

}  // namespace qb::linux_
