#pragma once

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <exception>
#include <initializer_list>
#include <vector>

namespace qb::test {

// Runs `work` in a forked child and gives its exit status (-1 when it did not exit normally;
// 99 when it threw). For what must not touch the test process: resource limits, system-call
// filters.
template <typename Work>
int inChild(Work work) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    int status = 99;
    try {
      status = work();
    } catch (...) {
    }
    ::_exit(status);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Installs a system-call filter in this process that answers the calls `numbers` with
// `action` (SECCOMP_RET_ERRNO | errno, SECCOMP_RET_KILL_PROCESS, ...). For a child process only:
// it cannot be undone.
inline bool filterSystemCalls(std::initializer_list<long> numbers, unsigned action) {
  std::vector<sock_filter> filter = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
  for (long number : numbers) {
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(number), 0, 1));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, action));
  }
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Makes renameat2 fail with `errnoValue` from now on, as on a kernel or a file system that does
// not know it (ENOSYS, EINVAL).
inline bool refuseRenameat2(int errnoValue) {
  return filterSystemCalls(
      {SYS_renameat2}, SECCOMP_RET_ERRNO | (static_cast<unsigned>(errnoValue) & SECCOMP_RET_DATA));
}

// Kills the process at its next unlink, as a crash or a power loss at that moment would stop it.
inline bool crashAtUnlink() {
  return filterSystemCalls({SYS_unlink, SYS_unlinkat}, SECCOMP_RET_KILL_PROCESS);
}

}  // namespace qb::test
