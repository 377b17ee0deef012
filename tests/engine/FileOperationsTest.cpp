/*
 * Checks the file helpers against a real scratch folder. The helpers cover existence tests that
 * count only regular files, copying that overwrites, deletion into a trash below the environment's
 * folder, recursive folder moves, path shortening, setting file times by a bit selector and
 * creating nested folders. Each test gets a fresh AddinEnvironment through the fixture, and every
 * path handed to the helpers is a plain string built from the fixture's dir.
 */
#include "engine/FileOperations.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include "support/AddinEnvironment.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

class FileOperationsTest : public ::testing::Test {
 protected:
  // ctx and dir are initialised from env, so env must stay declared first: members initialise in
  // declaration order.
  std::unique_ptr<test::AddinEnvironment> env = std::make_unique<test::AddinEnvironment>();
  AddinContext& ctx = env->ctx();
  // Tests write below this subfolder without creating it first; writeFile creates missing parents,
  // as the nested paths in the move test rely on.
  const fs::path dir = env->dir / "files";
};

TEST_F(FileOperationsTest, FileExistsFindsFilesOnly) {
  writeFile(dir / "a.txt", "a");
  fs::create_directories(dir / "folder");
  // The link's target never exists, so the link dangles, and FileExists must not count it.
  fs::create_symlink(dir / "gone.txt", dir / "dangling");
  EXPECT_TRUE(FileExists(ctx, (dir / "a.txt").string()));
  EXPECT_FALSE(FileExists(ctx, (dir / "folder").string()));
  EXPECT_FALSE(FileExists(ctx, (dir / "b.txt").string()));
  EXPECT_FALSE(FileExists(ctx, (dir / "dangling").string()));
  // An empty path counts as no file.
  EXPECT_FALSE(FileExists(ctx, ""));
}

TEST_F(FileOperationsTest, CopyFileCopiesFilesAndAnswersZero) {
  writeFile(dir / "a.txt", "new content");
  writeFile(dir / "b.txt", "old");
  // Zero means success, and any non-zero value means failure, as the later checks show.
  EXPECT_EQ(CopyFile(ctx, (dir / "a.txt").string(), (dir / "copy.txt").string()), 0);
  EXPECT_EQ(readFile(dir / "copy.txt"), "new content");
  // No confirmation: an existing target is replaced.
  EXPECT_EQ(CopyFile(ctx, (dir / "a.txt").string(), (dir / "b.txt").string()), 0);
  EXPECT_EQ(readFile(dir / "b.txt"), "new content");

  fs::create_directories(dir / "folder");
  // A missing source and a directory source both fail, and neither leaves a target behind.
  EXPECT_NE(CopyFile(ctx, (dir / "missing.txt").string(), (dir / "c.txt").string()), 0);
  EXPECT_NE(CopyFile(ctx, (dir / "folder").string(), (dir / "d").string()), 0);
  EXPECT_FALSE(fs::exists(dir / "c.txt"));
  EXPECT_FALSE(fs::exists(dir / "d"));
}

TEST_F(FileOperationsTest, DeleteFileMovesIntoTheTrash) {
  writeFile(dir / "old report.pdf", "%PDF");
  // The file keeps its name, blank included, inside the trash's files folder, which is expected
  // below env->dir rather than below the real user's home.
  EXPECT_EQ(DeleteFile(ctx, (dir / "old report.pdf").string()), 0);
  EXPECT_FALSE(fs::exists(dir / "old report.pdf"));
  const fs::path trashed = env->dir / ".local/share/Trash/files/old report.pdf";
  EXPECT_EQ(readFile(trashed), "%PDF");
  // A second delete of the now-missing file reports failure.
  EXPECT_NE(DeleteFile(ctx, (dir / "old report.pdf").string()), 0);
}

TEST_F(FileOperationsTest, MoveFolderMovesEveryFileAndLeavesTakenOnes) {
  writeFile(dir / "from/a.pdf", "a");
  writeFile(dir / "from/sub/b.pdf", "b");
  writeFile(dir / "from/taken.pdf", "mine");
  writeFile(dir / "to/taken.pdf", "theirs");
  // Both folders are passed with trailing separators here and without them below, so either form
  // must work.
  MoveFolder(ctx, (dir / "from").string() + "/", (dir / "to").string() + "/");
  EXPECT_EQ(readFile(dir / "to/a.pdf"), "a");
  EXPECT_EQ(readFile(dir / "to/sub/b.pdf"), "b");
  // A name already taken in the target keeps its content, and the source file of that name stays
  // where it was instead of being moved or numbered.
  EXPECT_EQ(readFile(dir / "to/taken.pdf"), "theirs");
  EXPECT_EQ(readFile(dir / "from/taken.pdf"), "mine");
  EXPECT_FALSE(fs::exists(dir / "from/a.pdf"));

  // The target and its parents are created without asking.
  writeFile(dir / "more/c.pdf", "c");
  MoveFolder(ctx, (dir / "more").string(), (dir / "new/deep").string());
  EXPECT_EQ(readFile(dir / "new/deep/c.pdf"), "c");
}

TEST_F(FileOperationsTest, ShortPathIsThePathItself) {
  writeFile(dir / "Läng name.txt", "x");
  // No short form exists here, so even a name with a non-ASCII letter and a blank comes back
  // unchanged.
  EXPECT_EQ(GetShortPath(ctx, (dir / "Läng name.txt").string()), (dir / "Läng name.txt").string());
}

TEST_F(FileOperationsTest, SetFileTimeByDateSetsTheChosenTimes) {
  const std::time_t received = 1236600000;  // 9 March 2009
  const std::time_t other = 1000000000;
  struct Case {
    int which;
    std::time_t access, write;
  };
  // which is a bit set: 4 sets the write time, 2 the access time and 6 = 4 | 2 both, while 1
  // changes neither.
  const Case cases[] = {
      {4, other, received},
      {2, received, other},
      {6, received, received},
      {1, other, other},  // the creation time cannot be set here; nothing else changes
  };
  const std::string path = (dir / "file.txt").string();
  writeFile(path, "x");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.which);
    // Each case starts with both times reset to other through selector 6, so a time still at other
    // shows it was not chosen.
    ASSERT_TRUE(SetFileTimeByDate(ctx, path, 6, other));
    EXPECT_TRUE(SetFileTimeByDate(ctx, path, c.which, received));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_atime, c.access);
    EXPECT_EQ(info.st_mtime, c.write);
  }
  // A missing file yields false instead of being created.
  EXPECT_FALSE(SetFileTimeByDate(ctx, (dir / "missing.txt").string(), 4, received));
}

TEST_F(FileOperationsTest, CheckFolderPathCreatesEveryLevel) {
  // All three missing levels are created in one call, a trailing separator is accepted, and a
  // second call on the existing folder still succeeds.
  EXPECT_TRUE(CheckFolderPath(ctx, (dir / "a/b/c").string() + "/"));
  EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
  EXPECT_TRUE(CheckFolderPath(ctx, (dir / "a/b/c").string()));  // already there

  writeFile(dir / "file", "x");
  // A regular file in the way fails both as an intermediate level and as the folder itself, and
  // the file is not replaced.
  EXPECT_FALSE(CheckFolderPath(ctx, (dir / "file/sub").string() + "/"));
  EXPECT_FALSE(CheckFolderPath(ctx, (dir / "file").string()));
  EXPECT_FALSE(CheckFolderPath(ctx, ""));
  EXPECT_EQ(readFile(dir / "file"), "x");

  if (geteuid() != 0) {  // root writes everywhere
    fs::create_directories(dir / "locked");
    // Without owner write permission on locked, creating sub inside it must fail.
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(CheckFolderPath(ctx, (dir / "locked/sub").string()));
  }
}

}  // namespace
}  // namespace qb
