// A preloaded library (LD_PRELOAD) that counts a program's file-system steps and makes one of
// them fail, as a full disk, a failing disk or a crash would at that moment.
//
// A step is a call that changes the file system or makes a change last: an open that may write
// (O_WRONLY, O_RDWR, O_CREAT, O_TRUNC) and fopen for writing, write and its kin, fsync,
// fdatasync, syncfs, ftruncate, fallocate, rename, link, unlink, remove, mkdir, rmdir and their *at
// forms, copy_file_range and sendfile. Only the program's calls of the C library's exported
// functions are seen (GLib's, SQLite's and libstdc++'s too); what the C library does inside
// itself (remove's unlink, fwrite's write) is not a step of its own.
//
//   QB_FAULT_MODE   count   every step is logged, none fails
//                   enospc  step QB_FAULT_AT fails with ENOSPC (once; later steps succeed)
//                   eio     step QB_FAULT_AT fails with EIO
//                   kill    the process is killed (SIGKILL) at step QB_FAULT_AT, before it
//   QB_FAULT_AT     the step, counted from 1
//   QB_FAULT_UNDER  only steps on paths under these absolute folders count (':' between them;
//                   default: every path); descriptors 0-2 never count
//   QB_FAULT_LOG    a file to which each step is appended as "N call path", and the injected
//                   one as "N call path <- fault"; the number of lines is the number of steps
//
// The counter is shared by the threads of one process; a child process starts from 0.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

enum Mode { kOff, kCount, kFail, kKill };

static atomic_int initialised;
static enum Mode mode = kOff;
static int faultErrno = 0;
static long faultAt = 0;
static atomic_long steps;
static char under[4096];
static int logFd = -1;

static void init(void) {
  // Several threads may arrive at once: the first one sets up, the others wait for it.
  int expected = 0;
  if (!atomic_compare_exchange_strong(&initialised, &expected, 1)) {
    while (atomic_load(&initialised) != 2) {
    }
    return;
  }
  const char* m = getenv("QB_FAULT_MODE");
  if (m && strcmp(m, "count") == 0) mode = kCount;
  if (m && strcmp(m, "enospc") == 0) mode = kFail, faultErrno = ENOSPC;
  if (m && strcmp(m, "eio") == 0) mode = kFail, faultErrno = EIO;
  if (m && strcmp(m, "kill") == 0) mode = kKill;
  const char* at = getenv("QB_FAULT_AT");
  faultAt = at ? atol(at) : 0;
  const char* u = getenv("QB_FAULT_UNDER");
  if (u) snprintf(under, sizeof under, "%s", u);
  const char* log = getenv("QB_FAULT_LOG");
  if (log && mode != kOff)
    logFd =
        (int)syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  atomic_store(&initialised, 2);
}

static int below(const char* path) {
  if (!under[0]) return 1;
  for (const char* folder = under; *folder;) {
    const char* end = strchr(folder, ':');
    size_t n = end ? (size_t)(end - folder) : strlen(folder);
    while (n > 1 && folder[n - 1] == '/') --n;
    if (n > 0 && strncmp(path, folder, n) == 0 && (path[n] == '/' || path[n] == '\0')) return 1;
    if (!end) break;
    folder = end + 1;
  }
  return 0;
}

// The absolute path of `path` seen from the folder `dirfd`, or of the descriptor (path NULL).
static void absolute(int dirfd, const char* path, char* out, size_t size) {
  if (path && path[0] == '/') {
    snprintf(out, size, "%s", path);
    return;
  }
  char base[PATH_MAX];
  ssize_t n = -1;
  if (dirfd == AT_FDCWD) {
    if (syscall(SYS_getcwd, base, sizeof base) > 0) n = (ssize_t)strlen(base);
  } else {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
    n = (ssize_t)syscall(SYS_readlinkat, AT_FDCWD, link, base, sizeof base - 1);
  }
  if (n < 0) n = 0;
  base[n] = '\0';
  if (path)
    snprintf(out, size, "%s/%s", base, path);
  else
    snprintf(out, size, "%s", base);
}

// Counts the step when it is one; returns 0 to go on, or -1 with errno set to fail it.
static int step(const char* call, int dirfd, const char* path, const char* path2) {
  if (atomic_load(&initialised) != 2) init();
  if (mode == kOff) return 0;
  if (!path && dirfd >= 0 && dirfd <= 2) return 0;
  char full[PATH_MAX + 16], full2[PATH_MAX + 16] = "";
  absolute(dirfd, path, full, sizeof full);
  if (path2) absolute(AT_FDCWD, path2, full2, sizeof full2);
  if (!below(full) && !(path2 && below(full2))) return 0;
  const long n = atomic_fetch_add(&steps, 1) + 1;
  const int hit = mode != kCount && n == faultAt;
  if (logFd >= 0) {
    char line[2 * PATH_MAX + 64];
    int len = snprintf(line, sizeof line, "%ld %s %s%s%s%s\n", n, call, full, path2 ? " " : "",
                       full2, hit ? " <- fault" : "");
    if (len > (int)sizeof line) len = (int)sizeof line;
    if (len > 0) (void)!syscall(SYS_write, logFd, line, (size_t)len);
  }
  if (!hit) return 0;
  if (mode == kKill) syscall(SYS_kill, syscall(SYS_getpid), SIGKILL);
  errno = faultErrno;
  return -1;
}

// The renameat form names the second path relative to its own folder.
static int step2(const char* call, int dirfd1, const char* path1, int dirfd2, const char* path2) {
  char second[PATH_MAX + 16];
  absolute(dirfd2, path2, second, sizeof second);
  return step(call, dirfd1, path1, second);
}

static int writes(int flags) {
  return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

#define REAL(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))
#define MODE_ARG(flags)                                        \
  mode_t mode_ = 0;                                            \
  if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) { \
    va_list args;                                              \
    va_start(args, flags);                                     \
    mode_ = va_arg(args, mode_t);                              \
    va_end(args);                                              \
  }

int open(const char* path, int flags, ...) {
  MODE_ARG(flags);
  if (writes(flags) && step("open", AT_FDCWD, path, NULL) < 0) return -1;
  return REAL(open)(path, flags, mode_);
}
int open64(const char* path, int flags, ...) {
  MODE_ARG(flags);
  if (writes(flags) && step("open", AT_FDCWD, path, NULL) < 0) return -1;
  return REAL(open64)(path, flags, mode_);
}
int __open_2(const char* path, int flags) {
  if (writes(flags) && step("open", AT_FDCWD, path, NULL) < 0) return -1;
  return REAL(__open_2)(path, flags);
}
int __open64_2(const char* path, int flags) {
  if (writes(flags) && step("open", AT_FDCWD, path, NULL) < 0) return -1;
  return REAL(__open64_2)(path, flags);
}
int openat(int dirfd, const char* path, int flags, ...) {
  MODE_ARG(flags);
  if (writes(flags) && step("openat", dirfd, path, NULL) < 0) return -1;
  return REAL(openat)(dirfd, path, flags, mode_);
}
int openat64(int dirfd, const char* path, int flags, ...) {
  MODE_ARG(flags);
  if (writes(flags) && step("openat", dirfd, path, NULL) < 0) return -1;
  return REAL(openat64)(dirfd, path, flags, mode_);
}
int __openat_2(int dirfd, const char* path, int flags) {
  if (writes(flags) && step("openat", dirfd, path, NULL) < 0) return -1;
  return REAL(__openat_2)(dirfd, path, flags);
}
int __openat64_2(int dirfd, const char* path, int flags) {
  if (writes(flags) && step("openat", dirfd, path, NULL) < 0) return -1;
  return REAL(__openat64_2)(dirfd, path, flags);
}
int creat(const char* path, mode_t m) {
  if (step("creat", AT_FDCWD, path, NULL) < 0) return -1;
  return REAL(creat)(path, m);
}
int creat64(const char* path, mode_t m) {
  if (step("creat", AT_FDCWD, path, NULL) < 0) return -1;
  return REAL(creat64)(path, m);
}

ssize_t write(int fd, const void* buf, size_t count) {
  if (step("write", fd, NULL, NULL) < 0) return -1;
  return REAL(write)(fd, buf, count);
}
ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset) {
  if (step("pwrite", fd, NULL, NULL) < 0) return -1;
  return REAL(pwrite)(fd, buf, count, offset);
}
ssize_t pwrite64(int fd, const void* buf, size_t count, off64_t offset) {
  if (step("pwrite", fd, NULL, NULL) < 0) return -1;
  return REAL(pwrite64)(fd, buf, count, offset);
}
ssize_t writev(int fd, const struct iovec* iov, int count) {
  if (step("writev", fd, NULL, NULL) < 0) return -1;
  return REAL(writev)(fd, iov, count);
}
ssize_t pwritev(int fd, const struct iovec* iov, int count, off_t offset) {
  if (step("pwritev", fd, NULL, NULL) < 0) return -1;
  return REAL(pwritev)(fd, iov, count, offset);
}
ssize_t pwritev64(int fd, const struct iovec* iov, int count, off64_t offset) {
  if (step("pwritev", fd, NULL, NULL) < 0) return -1;
  return REAL(pwritev64)(fd, iov, count, offset);
}
int fsync(int fd) {
  if (step("fsync", fd, NULL, NULL) < 0) return -1;
  return REAL(fsync)(fd);
}
int fdatasync(int fd) {
  if (step("fdatasync", fd, NULL, NULL) < 0) return -1;
  return REAL(fdatasync)(fd);
}
int syncfs(int fd) {
  if (step("syncfs", fd, NULL, NULL) < 0) return -1;
  return REAL(syncfs)(fd);
}
int ftruncate(int fd, off_t length) {
  if (step("ftruncate", fd, NULL, NULL) < 0) return -1;
  return REAL(ftruncate)(fd, length);
}
int ftruncate64(int fd, off64_t length) {
  if (step("ftruncate", fd, NULL, NULL) < 0) return -1;
  return REAL(ftruncate64)(fd, length);
}
int fallocate(int fd, int m, off_t offset, off_t length) {
  if (step("fallocate", fd, NULL, NULL) < 0) return -1;
  return REAL(fallocate)(fd, m, offset, length);
}
int fallocate64(int fd, int m, off64_t offset, off64_t length) {
  if (step("fallocate", fd, NULL, NULL) < 0) return -1;
  return REAL(fallocate64)(fd, m, offset, length);
}
int posix_fallocate(int fd, off_t offset, off_t length) {
  if (step("posix_fallocate", fd, NULL, NULL) < 0) return errno;
  return REAL(posix_fallocate)(fd, offset, length);
}
int posix_fallocate64(int fd, off64_t offset, off64_t length) {
  if (step("posix_fallocate", fd, NULL, NULL) < 0) return errno;
  return REAL(posix_fallocate64)(fd, offset, length);
}
ssize_t copy_file_range(int in, off64_t* inOffset, int out, off64_t* outOffset, size_t length,
                        unsigned int flags) {
  if (step("copy_file_range", out, NULL, NULL) < 0) return -1;
  return REAL(copy_file_range)(in, inOffset, out, outOffset, length, flags);
}
ssize_t sendfile(int out, int in, off_t* offset, size_t count) {
  if (step("sendfile", out, NULL, NULL) < 0) return -1;
  return REAL(sendfile)(out, in, offset, count);
}
ssize_t sendfile64(int out, int in, off64_t* offset, size_t count) {
  if (step("sendfile", out, NULL, NULL) < 0) return -1;
  return REAL(sendfile64)(out, in, offset, count);
}

int rename(const char* from, const char* to) {
  if (step("rename", AT_FDCWD, from, to) < 0) return -1;
  return REAL(rename)(from, to);
}
int renameat(int fromDir, const char* from, int toDir, const char* to) {
  if (step2("renameat", fromDir, from, toDir, to) < 0) return -1;
  return REAL(renameat)(fromDir, from, toDir, to);
}
int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
  if (step2("renameat2", fromDir, from, toDir, to) < 0) return -1;
  return REAL(renameat2)(fromDir, from, toDir, to, flags);
}
int link(const char* from, const char* to) {
  if (step("link", AT_FDCWD, from, to) < 0) return -1;
  return REAL(link)(from, to);
}
int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  if (step2("linkat", fromDir, from, toDir, to) < 0) return -1;
  return REAL(linkat)(fromDir, from, toDir, to, flags);
}
int symlink(const char* target, const char* path) {
  if (step("symlink", AT_FDCWD, path, NULL) < 0) return -1;
  return REAL(symlink)(target, path);
}
int symlinkat(const char* target, int dirfd, const char* path) {
  if (step("symlinkat", dirfd, path, NULL) < 0) return -1;
  return REAL(symlinkat)(target, dirfd, path);
}
int unlink(const char* path) {
  if (step("unlink", AT_FDCWD, path, NULL) < 0) return -1;
  return REAL(unlink)(path);
}
int unlinkat(int dirfd, const char* path, int flags) {
  if (step("unlinkat", dirfd, path, NULL) < 0) return -1;
  return REAL(unlinkat)(dirfd, path, flags);
}
int remove(const char* path) {
  if (step("remove", AT_FDCWD, path, NULL) < 0) return -1;
  return REAL(remove)(path);
}
int rmdir(const char* path) {
  if (step("rmdir", AT_FDCWD, path, NULL) < 0) return -1;
  return REAL(rmdir)(path);
}
int mkdir(const char* path, mode_t m) {
  if (step("mkdir", AT_FDCWD, path, NULL) < 0) return -1;
  return REAL(mkdir)(path, m);
}
int mkdirat(int dirfd, const char* path, mode_t m) {
  if (step("mkdirat", dirfd, path, NULL) < 0) return -1;
  return REAL(mkdirat)(dirfd, path, m);
}

// The C library opens fopen's file inside itself; the stream's writes go through write().
static int streamWrites(const char* how) {
  return how && (how[0] == 'w' || how[0] == 'a' || strchr(how, '+'));
}
FILE* fopen(const char* path, const char* how) {
  if (streamWrites(how) && step("fopen", AT_FDCWD, path, NULL) < 0) return NULL;
  return REAL(fopen)(path, how);
}
FILE* fopen64(const char* path, const char* how) {
  if (streamWrites(how) && step("fopen", AT_FDCWD, path, NULL) < 0) return NULL;
  return REAL(fopen64)(path, how);
}
