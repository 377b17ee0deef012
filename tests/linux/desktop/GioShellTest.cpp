/*
 * Tests GioShell's file operations against real files in temporary folders: checking that a file
 * exists, copying, deleting for good, moving to the trash, setting file times and shortening
 * paths. Each test builds its files with TempDir and writeFile, calls one GioShell method, then
 * checks the result on disk. Where a call fails, errorNumber catches the failure and gives its
 * error number, which the test compares. The trash tests read the trash folder under the data
 * home, either DesktopSandbox::dataHome() or the XDG_DATA_HOME that the test itself sets.
 */
#include "linux/desktop/GioShell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "DesktopSandbox.h"
#include "host/platform/Error.h"
#include "support/ErrorNumber.h"
#include "support/TempDir.h"

using qb::PlatformError;
using qb::desktop::GioShell;
using qb::test::DesktopSandbox;
using qb::test::errorNumber;
using qb::test::readFile;
using qb::test::TempDir;
using qb::test::writeFile;
namespace fs = std::filesystem;

namespace {

// A symlink to a file counts as an existing file. A folder, a dangling link, a missing path and
// the empty path do not.
TEST(GioShellTest, FileExistsFindsFilesOnly) {
  TempDir dir;
  writeFile(dir / "file.txt", "x");
  fs::create_directory(dir / "folder");
  fs::create_symlink(dir / "file.txt", dir / "link");
  fs::create_symlink(dir / "gone", dir / "dangling");
  struct Case {
    std::string path;
    bool exists;
  };
  const Case cases[] = {
      {(dir / "file.txt").string(), true}, {(dir / "link").string(), true},
      {(dir / "folder").string(), false},  {(dir / "dangling").string(), false},
      {(dir / "missing").string(), false}, {"", false},
  };
  GioShell shell;
  // Streaming c.path after the check names the case that failed.
  for (const Case& c : cases) EXPECT_EQ(shell.fileExists(c.path), c.exists) << c.path;
}

// copyFile overwrites an existing target (b.pdf), creates a missing one (c.pdf) and leaves the
// source as it was.
TEST(GioShellTest, CopyFileReplacesTheTarget) {
  TempDir dir;
  writeFile(dir / "a.pdf", "new content");
  writeFile(dir / "b.pdf", "old");
  GioShell shell;
  shell.copyFile((dir / "a.pdf").string(), (dir / "b.pdf").string());
  shell.copyFile((dir / "a.pdf").string(), (dir / "c.pdf").string());
  EXPECT_EQ(readFile(dir / "b.pdf"), "new content");
  EXPECT_EQ(readFile(dir / "c.pdf"), "new content");
  EXPECT_EQ(readFile(dir / "a.pdf"), "new content");
}

TEST(GioShellTest, CopyFileFailures) {
  TempDir dir;
  fs::create_directory(dir / "folder");
  GioShell shell;
  EXPECT_EQ(errorNumber([&] { shell.copyFile((dir / "missing").string(), (dir / "x").string()); }),
            qb::ErrFileNotFound);
  EXPECT_NE(errorNumber([&] { shell.copyFile((dir / "folder").string(), (dir / "x").string()); }),
            0);
  EXPECT_FALSE(fs::exists(dir / "x"));
}

// deleteFile removes the file outright rather than trashing it. Deleting it a second time gives
// ErrFileNotFound, and a folder is refused and left in place.
TEST(GioShellTest, DeleteFileRemovesForGood) {
  TempDir dir;
  writeFile(dir / "old.txt", "x");
  fs::create_directory(dir / "folder");
  GioShell shell;
  shell.deleteFile((dir / "old.txt").string());
  EXPECT_FALSE(fs::exists(dir / "old.txt"));
  EXPECT_EQ(errorNumber([&] { shell.deleteFile((dir / "old.txt").string()); }),
            qb::ErrFileNotFound);
  EXPECT_NE(errorNumber([&] { shell.deleteFile((dir / "folder").string()); }), 0);
  EXPECT_TRUE(fs::is_directory(dir / "folder"));
}

// The trash follows the freedesktop.org layout: the content goes to files/, and info/ gets a
// .trashinfo with a header, a Path key and a DeletionDate key. Trashing the file again once it is
// gone gives ErrFileNotFound.
TEST(GioShellTest, MoveToTrashKeepsTheFileRestorable) {
  TempDir dir;
  writeFile(dir / "Report 2024.pdf", "pdf bytes");
  GioShell shell;
  shell.moveToTrash((dir / "Report 2024.pdf").string());
  EXPECT_FALSE(fs::exists(dir / "Report 2024.pdf"));
  auto trash = DesktopSandbox::dataHome() / "Trash";
  EXPECT_EQ(readFile(trash / "files/Report 2024.pdf"), "pdf bytes");
  std::string info = readFile(trash / "info/Report 2024.pdf.trashinfo");
  EXPECT_NE(info.find("[Trash Info]"), std::string::npos) << info;
  EXPECT_NE(info.find("Path="), std::string::npos) << info;
  EXPECT_NE(info.find("DeletionDate="), std::string::npos) << info;
  EXPECT_EQ(errorNumber([&] { shell.moveToTrash((dir / "Report 2024.pdf").string()); }),
            qb::ErrFileNotFound);
}

// A long-lived process (the mail watcher, a test binary) trashes into the folder the
// environment names at that moment, and a name already in the trash gets a number.
TEST(GioShellTest, MoveToTrashFollowsTheEnvironmentOfTheMoment) {
  const std::string oldData = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
  // One shell serves both rounds, so it must read XDG_DATA_HOME at each call, not when it is
  // constructed.
  GioShell shell;
  for (int round = 0; round < 2; ++round) {
    TempDir data;
    setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    TempDir dir;
    // The second notes.txt meets a name already in the trash and is stored as notes.2.txt, while
    // its trashinfo still records the original path.
    for (int copy = 0; copy < 2; ++copy) {
      writeFile(dir / "notes.txt", "copy " + std::to_string(copy));
      shell.moveToTrash((dir / "notes.txt").string());
    }
    EXPECT_EQ(readFile(data / "Trash/files/notes.txt"), "copy 0");
    EXPECT_EQ(readFile(data / "Trash/files/notes.2.txt"), "copy 1");
    std::string info = readFile(data / "Trash/info/notes.2.txt.trashinfo");
    EXPECT_NE(info.find("Path=" + (dir / "notes.txt").string()), std::string::npos) << info;
  }
  setenv("XDG_DATA_HOME", oldData.c_str(), 1);
}

// Each call changes only the times its flags name. The access time keeps the first call's value,
// the write time takes the second call's value with its 250 ms kept as tv_nsec 250000000, and the
// FileTimeCreation call must not throw or disturb either time.
TEST(GioShellTest, SetFileTimesChangesOnlyTheChosenTimes) {
  using namespace std::chrono;
  TempDir dir;
  auto path = dir / "f.txt";
  writeFile(path, "x");
  GioShell shell;
  auto early = system_clock::time_point(seconds(1000000000));  // 2001-09-09
  auto later = system_clock::time_point(seconds(1600000000) + milliseconds(250));
  shell.setFileTimes(path.string(), qb::FileTimeLastAccess | qb::FileTimeLastWrite, early);
  shell.setFileTimes(path.string(), qb::FileTimeLastWrite, later);
  shell.setFileTimes(path.string(), qb::FileTimeCreation, system_clock::now());
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_atim.tv_sec, 1000000000);
  EXPECT_EQ(info.st_mtim.tv_sec, 1600000000);
  EXPECT_EQ(info.st_mtim.tv_nsec, 250000000);
  // Setting times on a missing file gives ErrFileNotFound.
  EXPECT_EQ(errorNumber([&] {
              shell.setFileTimes((dir / "missing").string(), qb::FileTimeLastWrite, later);
            }),
            qb::ErrFileNotFound);
}

// shortPath returns its argument unchanged, spaces and all.
TEST(GioShellTest, ShortPathIsThePathItself) {
  EXPECT_EQ(GioShell().shortPath("/home/u/Dokumente/Lange Datei.pdf"),
            "/home/u/Dokumente/Lange Datei.pdf");
}

}  // namespace
