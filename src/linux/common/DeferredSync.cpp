#include "linux/common/DeferredSync.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "linux/common/ErrnoNumber.h"
#include "linux/common/Fd.h"

namespace qb::linux_ {

namespace fs = std::filesystem;

namespace {

// The batches alive and, per file system written to, an open folder on it for syncfs.
struct Pending {
  std::mutex lock;
  int batches = 0;
  std::map<dev_t, Fd> fileSystems;
};

Pending& pending() {
  static Pending p;
  return p;
}

// Syncs every remembered file system; the first failure is thrown after all were tried.
void syncAll(Pending& p) {
  int failure = 0;
  for (auto& [device, folder] : p.fileSystems) {
    if (::syncfs(folder.get()) != 0 && failure == 0) failure = errno;
  }
  p.fileSystems.clear();
  if (failure != 0) throw errnoError(failure, "Cannot make the saved files last");
}

}  // namespace

DeferredSync::DeferredSync() {
  std::lock_guard<std::mutex> guard(pending().lock);
  ++pending().batches;
}

DeferredSync::~DeferredSync() {
  if (finished_) return;
  try {
    finish();
  } catch (...) {
    // The caller that wanted to know called finish().
  }
}

void DeferredSync::finish() {
  Pending& p = pending();
  std::lock_guard<std::mutex> guard(p.lock);
  if (finished_) return;
  finished_ = true;
  if (--p.batches > 0) return;
  syncAll(p);
}

void replaceCopy(const fs::path& target, const FileWriter& write, mode_t mode) {
  Pending& p = pending();
  {
    std::lock_guard<std::mutex> guard(p.lock);
    if (p.batches == 0) return replaceAtomically(target, write, mode);
  }
  // One folder per file system is held open for the batch's end; a folder that cannot be is
  // synced at once.
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return replaceAtomically(target, write, mode);
  {
    std::lock_guard<std::mutex> guard(p.lock);
    if (!p.fileSystems.count(info.st_dev)) {
      Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (!fd) return replaceAtomically(target, write, mode);
      p.fileSystems.emplace(info.st_dev, std::move(fd));
    }
  }
  replaceUnsynced(target, write, mode);
}

void syncDeferred() {
  Pending& p = pending();
  std::lock_guard<std::mutex> guard(p.lock);
  syncAll(p);
}

std::size_t deferredFileSystems() {
  Pending& p = pending();
  std::lock_guard<std::mutex> guard(p.lock);
  return p.fileSystems.size();
}

}  // namespace qb::linux_
