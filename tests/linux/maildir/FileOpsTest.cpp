/*
 * Tests the maildir file helpers on real files: creating the maildir subfolders, reading and
 * setting modification times, unlinking a file that may already be gone, and FileLock. Failures
 * surface as PlatformError, which carries an error number.
 */
#include "linux/maildir/FileOps.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "host/platform/Error.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace qb::maildir {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

TEST(FileOps, MakesTheMaildirFolders) {
  TempDir dir;
  // makeMaildirDirs creates cur, new and tmp under the given folder.
  makeMaildirDirs(dir / ".Archive");
  makeMaildirDirs(dir / ".Archive");  // where they exist, nothing happens
  for (const char* sub : {"cur", "new", "tmp"})
    EXPECT_TRUE(fs::is_directory(dir / ".Archive" / sub));
}

// Dovecot takes the mtime for the internal date: it must survive to the nanosecond.
TEST(FileOps, ModificationTimeRoundTripsToTheNanosecond) {
  TempDir dir;
  test::writeFile(dir / "mail", "x");
  // The nanosecond part 123456789 must come back exactly, and reading the time of a missing file
  // throws.
  const struct timespec when = {1700000000, 123456789};
  setModificationTime(dir / "mail", when);
  const struct timespec read = modificationTime(dir / "mail");
  EXPECT_EQ(read.tv_sec, when.tv_sec);
  EXPECT_EQ(read.tv_nsec, when.tv_nsec);
  EXPECT_THROW(modificationTime(dir / "missing"), PlatformError);
}

// unlinkIfPresent returns true when it removed a file and false when the file was already gone,
// while unlinkFile throws ErrFileNotFound for the same case. A non-empty folder makes
// unlinkIfPresent throw rather than return false.
TEST(FileOps, UnlinkTellsAVanishedFileFromAFailure) {
  TempDir dir;
  test::writeFile(dir / "mail", "x");
  EXPECT_TRUE(unlinkIfPresent(dir / "mail"));
  EXPECT_FALSE(unlinkIfPresent(dir / "mail"));
  try {
    unlinkFile(dir / "mail");
    ADD_FAILURE() << "no error";
  } catch (const PlatformError& e) {
    EXPECT_EQ(e.number(), ErrFileNotFound);
  }
  fs::create_directories(dir / "folder/inside");
  EXPECT_THROW(unlinkIfPresent(dir / "folder"), PlatformError);
}

// While one FileLock holds the store, another process cannot take it; once it goes, it can.
TEST(FileOps, FileLockKeepsOtherProcessesOut) {
  TempDir dir;
  const fs::path file = dir / "quillbox-lock";
  // A child process opens the lock file and tries a non-blocking exclusive flock. It exits with 0
  // if it got the lock and 1 if the lock was held or the open failed.
  auto othersCanLock = [&] {
    return test::inChild([&] {
      const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
      return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1;
    });
  };
  // Holding the lock in an optional lets reset release it at a chosen point.
  std::optional<FileLock> lock;
  lock.emplace(file);
  EXPECT_EQ(othersCanLock(), 1);
  lock.reset();
  EXPECT_EQ(othersCanLock(), 0);
}

}  // namespace
}  // namespace qb::maildir
