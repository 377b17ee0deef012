/*
 * Tests GioShell::moveFolderContents on a small tree with nested folders, a hidden file and an
 * empty folder. fillAttachmentsTree builds the tree and expectTree checks it at its destination.
 * The tests cover creating the target, refusing to overwrite, refusing a missing source or a
 * target inside the source, and a move to another file system.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "host/platform/Error.h"
#include "linux/desktop/GioShell.h"
#include "support/TempDir.h"

using qb::PlatformError;
using qb::desktop::GioShell;
using qb::test::readFile;
using qb::test::TempDir;
using qb::test::writeFile;
namespace fs = std::filesystem;

namespace {

void fillAttachmentsTree(const fs::path& root) {
  writeFile(root / "a.pdf", "A");
  writeFile(root / "2024/Mai/b.docx", "B");
  writeFile(root / "2024/Juni/c.txt", "C");
  // The dot-file and the empty folder make sure hidden entries and folders without files are moved
  // too.
  writeFile(root / ".hidden", "H");
  fs::create_directories(root / "empty");
}

void expectTree(const fs::path& root) {
  EXPECT_EQ(readFile(root / "a.pdf"), "A");
  EXPECT_EQ(readFile(root / "2024/Mai/b.docx"), "B");
  EXPECT_EQ(readFile(root / "2024/Juni/c.txt"), "C");
  EXPECT_EQ(readFile(root / ".hidden"), "H");
  EXPECT_TRUE(fs::is_directory(root / "empty"));
}

TEST(FolderMoveTest, MovesTheWholeContentAndCreatesTheTarget) {
  TempDir dir;
  fillAttachmentsTree(dir / "old");
  // Missing parents of the target are created; the source folder itself stays in place, empty.
  GioShell().moveFolderContents((dir / "old").string(), (dir / "new/deep/Quillbox").string());
  expectTree(dir / "new/deep/Quillbox");
  EXPECT_TRUE(fs::is_directory(dir / "old"));
  EXPECT_TRUE(fs::is_empty(dir / "old"));
}

// b.docx already exists at the target, so the move throws ErrFileExists naming that file, yet
// everything else still moves: the clashing file stays in old, the target's own files are kept,
// and old/2024/Juni, once emptied, is gone.
TEST(FolderMoveTest, NeverOverwritesAndMovesEverythingElse) {
  TempDir dir;
  fillAttachmentsTree(dir / "old");
  writeFile(dir / "new/2024/Mai/b.docx", "kept");
  writeFile(dir / "new/2024/Mai/other.txt", "O");
  GioShell shell;
  try {
    shell.moveFolderContents((dir / "old").string(), (dir / "new").string());
    FAIL() << "a taken name must be reported";
  } catch (const PlatformError& e) {
    EXPECT_EQ(e.number(), qb::ErrFileExists);
    EXPECT_NE(e.description().find("b.docx"), std::string::npos) << e.description();
  }
  EXPECT_EQ(readFile(dir / "new/2024/Mai/b.docx"), "kept");
  EXPECT_EQ(readFile(dir / "new/2024/Mai/other.txt"), "O");
  EXPECT_EQ(readFile(dir / "old/2024/Mai/b.docx"), "B");  // left where it was, not lost
  EXPECT_EQ(readFile(dir / "new/2024/Juni/c.txt"), "C");
  EXPECT_EQ(readFile(dir / "new/a.pdf"), "A");
  EXPECT_FALSE(fs::exists(dir / "old/2024/Juni"));
}

TEST(FolderMoveTest, RefusesAMissingSourceAndAMoveIntoItself) {
  TempDir dir;
  fillAttachmentsTree(dir / "old");
  GioShell shell;
  EXPECT_THROW(shell.moveFolderContents((dir / "none").string(), (dir / "new").string()),
               PlatformError);
  // A target inside the source and the same folder written with a trailing slash are both refused,
  // and the tree is left untouched.
  EXPECT_THROW(shell.moveFolderContents((dir / "old").string(), (dir / "old/sub").string()),
               PlatformError);
  EXPECT_THROW(shell.moveFolderContents((dir / "old/").string(), (dir / "old").string()),
               PlatformError);
  expectTree(dir / "old");
}

TEST(FolderMoveTest, MovesAcrossFileSystems) {
  // /dev/shm is a tmpfs on most machines; the temporary folder usually is not.
  TempDir dir;
  struct stat a {
  }, b{};
  // The test only has meaning when /dev/shm is a different device, compared by st_dev, and is
  // writable; otherwise it is skipped instead of passing trivially.
  if (stat(dir.path().c_str(), &a) != 0 || stat("/dev/shm", &b) != 0 || a.st_dev == b.st_dev ||
      access("/dev/shm", W_OK) != 0)
    GTEST_SKIP() << "no second writable file system at /dev/shm";
  std::string tmpl = "/dev/shm/quillbox-move-XXXXXX";
  ASSERT_TRUE(mkdtemp(tmpl.data()));
  fillAttachmentsTree(dir / "old");
  GioShell().moveFolderContents((dir / "old").string(), tmpl + "/new");
  expectTree(fs::path(tmpl) / "new");
  EXPECT_TRUE(fs::is_empty(dir / "old"));
  // The folder under /dev/shm lies outside TempDir, so it has to be removed here.
  fs::remove_all(tmpl);
}

}  // namespace
