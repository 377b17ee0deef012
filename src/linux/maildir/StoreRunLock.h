#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

// One processing run at a time on a store. A run holds "quillbox-run-lock" in the store's root
// (an flock, so a crashed run lets go at once) for as long as it works; another process's run
// on the same store waits for it or gives up. The single writes keep their own lock beside it,
// so a process that holds the run lock still writes, and processes that only read or list the
// store never wait for a run.
//
// Within one process the hold is shared: a long-lived host that starts its runs from one
// process orders them itself, and a second hold on a store the process already holds is granted
// at once. A host that keeps its session open across runs takes the lock before each run and
// looks at the store afresh once it has it.
namespace qb::maildir {

// Another process's run held the store for longer than the caller would wait.
class StoreBusy : public std::runtime_error {
 public:
  explicit StoreBusy(const std::filesystem::path& root);
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

class StoreRunLock {
 public:
  using Waiting = std::function<void(const std::filesystem::path& root)>;

  // Takes every store's run lock, in one fixed order so that runs over several stores never
  // wait on each other in a circle. For a store another process holds, calls `waiting` once,
  // then tries again until `patience` has passed and throws StoreBusy. A store whose root
  // cannot take the lock file (read-only) is not locked: nothing can be written there.
  StoreRunLock(std::vector<std::filesystem::path> roots, std::chrono::milliseconds patience,
               const Waiting& waiting);
  ~StoreRunLock();
  StoreRunLock(const StoreRunLock&) = delete;
  StoreRunLock& operator=(const StoreRunLock&) = delete;

  struct Hold;

 private:
  std::vector<std::shared_ptr<Hold>> holds_;
};

}  // namespace qb::maildir
