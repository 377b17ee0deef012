#include "linux/common/RenameNoReplace.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "host/platform/Error.h"
#include "support/ChildProcess.h"
#include "support/ErrorNumber.h"
#include "support/TempDir.h"

namespace qb::linux_ {
namespace {

namespace fs = std::filesystem;
using test::errorNumber;
using test::readFile;
using test::TempDir;
using test::writeFile;

// A rename moves the file to its new name, and afterwards only that name exists.
TEST(RenameNoReplace, MovesTheFileToItsNewNameOnly) {
  TempDir dir;
  writeFile(dir / "tmp/mail", "mail");
  fs::create_directories(dir / "cur");
  EXPECT_EQ(tryRenameNoReplace(dir / "tmp/mail", dir / "cur/mail:2,S"), RenameOutcome::Renamed);
  EXPECT_FALSE(fs::exists(dir / "tmp/mail"));
  EXPECT_EQ(readFile(dir / "cur/mail:2,S"), "mail");
}

// A taken name is never replaced, a vanished source is told apart from a missing folder.
TEST(RenameNoReplace, NeverReplacesAndTellsWhatStoodInTheWay) {
  TempDir dir;
  writeFile(dir / "ours", "ours");
  writeFile(dir / "theirs", "theirs");
  EXPECT_EQ(tryRenameNoReplace(dir / "ours", dir / "theirs"), RenameOutcome::TargetExists);
  EXPECT_EQ(errorNumber([&] { renameNoReplace(dir / "ours", dir / "theirs"); }), ErrFileExists);
  EXPECT_EQ(readFile(dir / "ours"), "ours");
  EXPECT_EQ(readFile(dir / "theirs"), "theirs");

  EXPECT_EQ(tryRenameNoReplace(dir / "gone", dir / "new"), RenameOutcome::SourceGone);
  EXPECT_EQ(errorNumber([&] { renameNoReplace(dir / "gone", dir / "new"); }), ErrFileNotFound);
  EXPECT_THROW(tryRenameNoReplace(dir / "ours", dir / "missing/new"), PlatformError);
  EXPECT_EQ(errorNumber([&] { renameNoReplace(dir / "ours", dir / "missing/new"); }),
            ErrPathNotFound);
  EXPECT_FALSE(fs::exists(dir / "new"));
}

// Where renameat2 is unknown (an old kernel: ENOSYS; a file system without the flag: EINVAL),
// a hard link stands in: it never replaces either, and renameNoReplace removes the old name.
TEST(RenameNoReplace, FallsBackToALinkOnlyWhereTheSystemLacksTheFlag) {
  for (int refused : {ENOSYS, EINVAL}) {
    SCOPED_TRACE(refused);
    TempDir dir;
    writeFile(dir / "a", "a");
    writeFile(dir / "b", "b");
    writeFile(dir / "taken", "taken");
    const int status = test::inChild([&] {
      if (!test::refuseRenameat2(refused)) return 10;
      if (tryRenameNoReplace(dir / "a", dir / "a2") != RenameOutcome::Linked) return 11;
      if (tryRenameNoReplace(dir / "b", dir / "taken") != RenameOutcome::TargetExists) return 12;
      renameNoReplace(dir / "b", dir / "b2");
      return 0;
    });
    ASSERT_NE(status, 10) << "cannot filter system calls here";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readFile(dir / "a"), "a");  // linked: the caller removes the old name
    EXPECT_EQ(readFile(dir / "a2"), "a");
    EXPECT_FALSE(fs::exists(dir / "b"));
    EXPECT_EQ(readFile(dir / "b2"), "b");
    EXPECT_EQ(readFile(dir / "taken"), "taken");
  }
}

}  // namespace
}  // namespace qb::linux_
