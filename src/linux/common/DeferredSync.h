#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>

#include "linux/common/DurableFile.h"

// Saving a folder of mails as files writes thousands of copies whose originals stay in the
// store. Syncing each copy and its folder costs two disk flushes per file; a batch makes them
// last together instead, with one flush per file system at its end. Nothing is lost by this: a
// copy that a power loss empties still has its original, and every step that removes an
// original (deleting a mail) calls syncDeferred() first, so no mail goes before its copy lasts.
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

// How many file systems hold copies that are not yet synced.
std::size_t deferredFileSystems();

}  // namespace qb::linux_
