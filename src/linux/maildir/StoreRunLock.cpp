/*
 * Takes an exclusive flock on a lock file in each store root without blocking, retrying a busy
 * root every 100 ms until one shared deadline. Within the process, each root's open lock file
 * lives in one shared Hold, tracked by root in a process-wide map of weak pointers under one
 * mutex. A later StoreRunLock on a root already held reuses that Hold. The lock lets go when the
 * last owner of the Hold drops it.
 */
#include "linux/maildir/StoreRunLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "host/platform/Error.h"
#include "linux/common/ErrnoNumber.h"
#include "linux/common/Fd.h"

namespace qb::maildir {

namespace fs = std::filesystem;

using linux_::Fd;

namespace {

const char* kRunLockFile = "quillbox-run-lock";

}  // namespace

// One open lock file; closing it lets the lock go.
struct StoreRunLock::Hold {
  explicit Hold(int fd) : fd(fd) {}
  Fd fd;
};

namespace {

std::mutex& heldMutex() {
  static std::mutex mutex;
  return mutex;
}

// The stores this process holds, by root.
std::map<fs::path, std::weak_ptr<StoreRunLock::Hold>>& held() {
  static std::map<fs::path, std::weak_ptr<StoreRunLock::Hold>> holds;
  return holds;
}

enum class Attempt { Held, Busy, Unlockable };

// One try without waiting; the caller holds heldMutex().
Attempt tryHold(const fs::path& root, std::shared_ptr<StoreRunLock::Hold>& hold) {
  // Indexing adds an empty entry for a new root, and an expired weak_ptr locks to null, so a root
  // whose holders are all gone is opened and locked anew.
  if (auto shared = held()[root].lock()) {
    hold = shared;
    return Attempt::Held;
  }
  const fs::path file = root / kRunLockFile;
  // Read access is enough for flock; other users who share the store can open it too.
  Fd fd(::open(file.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (fd.get() < 0) {
    // A read-only or forbidden root yields Unlockable, which leaves the store unlocked; any other
    // open failure throws.
    if (errno == EROFS || errno == EACCES) return Attempt::Unlockable;
    throw PlatformError(linux_::errorNumberOf(errno),
                        "Cannot open " + file.string() + ": " + linux_::errorTextOf(errno));
  }
  // LOCK_NB makes a conflicting lock fail with EWOULDBLOCK instead of waiting, so the caller can
  // apply its own deadline.
  while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return Attempt::Busy;
    throw PlatformError(linux_::errorNumberOf(errno),
                        "Cannot lock " + file.string() + ": " + linux_::errorTextOf(errno));
  }
  hold = std::make_shared<StoreRunLock::Hold>(fd.release());
  held()[root] = hold;
  return Attempt::Held;
}

}  // namespace

StoreBusy::StoreBusy(const fs::path& root)
    : std::runtime_error("the store " + root.string() +
                         " is busy: another Quillbox run is working on it"),
      root_(root) {}

StoreRunLock::StoreRunLock(std::vector<fs::path> roots, std::chrono::milliseconds patience,
                           const Waiting& waiting) {
  // Normalising first lets two spellings of one root become one entry after sorting and
  // deduplication, and gives every run the same locking order.
  for (fs::path& root : roots) root = fs::weakly_canonical(fs::absolute(root));
  std::sort(roots.begin(), roots.end());
  roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
  // One deadline covers all roots: with 500 ms patience, a second root that turns busy after the
  // first waited 300 ms gets only about 200 ms more.
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (const fs::path& root : roots) {
    std::shared_ptr<Hold> hold;
    bool told = false;
    for (;;) {
      Attempt attempt;
      {
        std::lock_guard<std::mutex> guard(heldMutex());
        attempt = tryHold(root, hold);
      }
      if (attempt == Attempt::Held) holds_.push_back(hold);
      if (attempt != Attempt::Busy) break;
      if (std::chrono::steady_clock::now() >= deadline) throw StoreBusy(root);
      if (!told && waiting) waiting(root);
      told = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
}

StoreRunLock::~StoreRunLock() {
  // Dropping the holds under the mutex closes the descriptor before another thread's tryHold can
  // open and flock the same file.
  std::lock_guard<std::mutex> guard(heldMutex());
  holds_.clear();
}

}  // namespace qb::maildir
