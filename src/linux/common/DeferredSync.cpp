#include "linux/common/DeferredSync.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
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
  if (!deferSyncOf(folder)) return replaceAtomically(target, write, mode);
  replaceUnsynced(target, write, mode);
}

bool deferSyncOf(const fs::path& folder) {
  Pending& p = pending();
  {
    std::lock_guard<std::mutex> guard(p.lock);
    if (p.batches == 0) return false;
  }
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return false;
  std::lock_guard<std::mutex> guard(p.lock);
  if (p.batches == 0) return false;
  if (!p.fileSystems.count(info.st_dev)) {
    Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return false;
    p.fileSystems.emplace(info.st_dev, std::move(fd));
  }
  return true;
}

namespace {

// ext4 keeps the order of its changes only with its journal, which the kernel lists under
// /proc/fs/jbd2 by the name of the block device.
bool ext4HasJournal(dev_t device) {
  const std::string block =
      "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
  std::error_code ec;
  const fs::path target = fs::read_symlink(block, ec);
  if (ec || target.filename().empty()) return false;
  return fs::exists("/proc/fs/jbd2/" + target.filename().string() + "-8", ec);
}

bool ordered(const fs::path& folder) {
  struct statfs info {};
  struct stat node {};
  if (::statfs(folder.c_str(), &info) != 0 || ::stat(folder.c_str(), &node) != 0) return false;
  switch (static_cast<unsigned long>(info.f_type)) {
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:  // nothing of it outlives a power loss, so no later change either
      return true;
    case EXT4_SUPER_MAGIC:
      return ext4HasJournal(node.st_dev);
    default:
      return false;
  }
}

}  // namespace

bool keepsOrderOfChanges(const fs::path& folder) {
  // Asked once per file system and process.
  static std::mutex lock;
  static std::map<dev_t, bool> known;
  struct stat node {};
  if (::stat(folder.c_str(), &node) != 0) return false;
  std::lock_guard<std::mutex> guard(lock);
  auto it = known.find(node.st_dev);
  if (it == known.end()) it = known.emplace(node.st_dev, ordered(folder)).first;
  return it->second;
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
