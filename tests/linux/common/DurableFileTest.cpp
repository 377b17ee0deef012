#include "linux/common/DurableFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/platform/Error.h"
#include "linux/common/WriteAll.h"
#include "support/SmallTmpfs.h"
#include "support/TempDir.h"

namespace qb::linux_ {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

template <typename Call>
PlatformError errorOf(Call call) {
  try {
    call();
  } catch (const PlatformError& e) {
    return e;
  }
  return PlatformError(0, "no error");
}

// Whatever sat at the target, it is replaced by a complete regular file, a link is replaced and
// not followed, and nothing but the target is left in the folder.
TEST(ReplaceAtomically, ReplacesWhateverSatAtTheTargetCompletely) {
  struct Case {
    const char* name;
    void (*prepare)(const TempDir& dir, const fs::path& target);
  };
  const Case cases[] = {
      {"missing", [](const TempDir&, const fs::path&) {}},
      {"longer file",
       [](const TempDir&, const fs::path& target) { writeFile(target, std::string(100000, 'o')); }},
      {"link", [](const TempDir& dir,
                  const fs::path& target) { fs::create_symlink(dir / "victim", target); }},
      {"dangling link", [](const TempDir& dir, const fs::path& target) {
         fs::create_symlink(dir / "created", target);
       }}};
  const std::string bytes = "the new content\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeFile(dir / "victim", "precious");
    const fs::path target = dir / "files/target.txt";
    fs::create_directories(target.parent_path());
    c.prepare(dir, target);
    replaceAtomically(target, bytes);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
    EXPECT_EQ(readFile(target), bytes);
    EXPECT_EQ(readFile(dir / "victim"), "precious");
    EXPECT_FALSE(fs::exists(dir / "created"));
    EXPECT_EQ(namesIn(target.parent_path()), std::vector<std::string>{"target.txt"});
  }
}

// The writer's own error passes unchanged, and the old file stays as it was.
TEST(ReplaceAtomically, AWriterThatGivesUpLeavesTheOldFile) {
  TempDir dir;
  const fs::path target = dir / "host.ini";
  writeFile(target, "old\n");
  EXPECT_THROW(replaceAtomically(target,
                                 [](int fd) {
                                   writeAll(fd, "half of it", "Cannot write");
                                   throw std::runtime_error("given up");
                                 }),
               std::runtime_error);
  EXPECT_EQ(readFile(target), "old\n");
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"host.ini"});
}

TEST(ReplaceAtomically, AMissingFolderIsPathNotFound) {
  TempDir dir;
  const PlatformError e = errorOf([&] { replaceAtomically(dir / "missing/host.ini", "x"); });
  EXPECT_EQ(e.number(), ErrPathNotFound);
  EXPECT_EQ(std::string(e.what()).rfind("Cannot write " + (dir / "missing/host.ini").string(), 0),
            0u)
      << e.what();
}

TEST(ReplaceAtomically, GivesTheModeAskedForUnderTheUmask) {
  TempDir dir;
  const mode_t old = ::umask(022);
  replaceAtomically(dir / "private", "x");
  replaceAtomically(dir / "shared", "x", 0666);
  ::umask(old);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "private").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((dir / "shared").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// A writer killed part-way leaves its fresh file beside the target. The next writer into that
// folder removes such files that no writer holds any more, and only those: not one that another
// writer is filling now, nor a file of the user's that looks alike.
TEST(ReplaceAtomically, RemovesTheFreshFilesOfKilledWriters) {
  TempDir dir;
  const fs::path abandoned = dir / ".~qb-0123456789abcdef.new";
  const fs::path inUse = dir / ".~qb-fedcba9876543210.new";
  writeFile(abandoned, "half of a file");
  writeFile(inUse, "being written");
  writeFile(dir / ".~qb-mine.new", "the user's");
  writeFile(dir / "doc.pdf", "filed");
  const int held = ::open(inUse.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  replaceAtomically(dir / "doc2.pdf", "another");
  ::close(held);
  EXPECT_EQ(namesIn(dir.path()),
            (std::vector<std::string>{".~qb-fedcba9876543210.new", ".~qb-mine.new", "doc.pdf",
                                      "doc2.pdf"}));
}

// On a full disk every way of writing says so (ErrDiskFull, "Disk full"), the file that was
// there is untouched, a file to be created is absent, and no temporary is left.
TEST(DurableFile, AFullDiskLeavesEveryFileAsItWas) {
  TempDir dir;
  test::SmallTmpfs disk(dir / "disk");
  if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
  const fs::path target = dir / "disk/settings.ini";
  writeFile(target, "old\n");
  disk.fill();
  const std::string big(64 * 1024, 'n');
  struct Case {
    const char* name;
    std::function<void()> write;
    const char* afterwards;  // the target's content; nullptr: absent
  };
  const Case cases[] = {
      {"replace", [&] { replaceAtomically(target, big); }, "old\n"},
      {"replace by writer",
       [&] { replaceAtomically(target, [&](int fd) { writeAll(fd, big, "Cannot write"); }); },
       "old\n"},
      {"create", [&] { createAtomically(dir / "disk/new.ini", big); }, nullptr},
      {"new file",
       [&] {
         writeNewFile(dir / "disk/new.ini", [&](int fd) { writeAll(fd, big, "Cannot write"); });
       },
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PlatformError e = errorOf(c.write);
    EXPECT_EQ(e.number(), ErrDiskFull) << e.what();
    EXPECT_NE(std::string(e.what()).find("Disk full"), std::string::npos) << e.what();
    EXPECT_EQ(readFile(target), "old\n");
    EXPECT_EQ(namesIn(dir / "disk"), (std::vector<std::string>{"filler", "settings.ini"}));
  }
  const PlatformError appended = errorOf([&] { appendDurably(target, big); });
  EXPECT_EQ(appended.number(), ErrDiskFull) << appended.what();
}

// Of several processes creating the same file at once exactly one succeeds, and the file holds
// that one's content whole; a later call changes nothing.
TEST(CreateAtomically, OfManyCreatorsExactlyOneWins) {
  TempDir dir;
  const fs::path target = dir / "store-id";
  std::vector<pid_t> children;
  for (int i = 0; i < 8; ++i) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      int status = 2;
      try {
        status = createAtomically(target, "creator " + std::to_string(i) + "\n") ? 0 : 1;
      } catch (...) {
      }
      ::_exit(status);
    }
    children.push_back(pid);
  }
  std::vector<int> winners;
  for (std::size_t i = 0; i < children.size(); ++i) {
    int status = 0;
    ::waitpid(children[i], &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 2);
    if (WEXITSTATUS(status) == 0) winners.push_back(static_cast<int>(i));
  }
  ASSERT_EQ(winners.size(), 1u);
  EXPECT_EQ(readFile(target), "creator " + std::to_string(winners[0]) + "\n");
  EXPECT_FALSE(createAtomically(target, "later\n"));
  EXPECT_EQ(readFile(target), "creator " + std::to_string(winners[0]) + "\n");
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"store-id"});
}

TEST(WriteNewFile, NeverTouchesAnExistingFileAndRemovesWhatItCouldNotFinish) {
  TempDir dir;
  writeFile(dir / "taken", "theirs");
  EXPECT_EQ(errorOf([&] { writeNewFile(dir / "taken", [](int) {}); }).number(), ErrFileExists);
  EXPECT_EQ(readFile(dir / "taken"), "theirs");
  EXPECT_THROW(writeNewFile(dir / "half",
                            [](int fd) {
                              writeAll(fd, "half", "Cannot write");
                              throw std::runtime_error("given up");
                            }),
               std::runtime_error);
  EXPECT_FALSE(fs::exists(dir / "half"));
  writeNewFile(dir / "whole", [](int fd) { writeAll(fd, "whole", "Cannot write"); });
  EXPECT_EQ(readFile(dir / "whole"), "whole");
}

TEST(AppendDurably, AppendsToWhatIsThere) {
  TempDir dir;
  appendDurably(dir / "journal", "one\n");
  appendDurably(dir / "journal", "two\n");
  EXPECT_EQ(readFile(dir / "journal"), "one\ntwo\n");
}

}  // namespace
}  // namespace qb::linux_
