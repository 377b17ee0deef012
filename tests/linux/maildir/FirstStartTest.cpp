#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "linux/common/DurableFile.h"
#include "linux/maildir/Profile.h"
#include "linux/maildir/Store.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace qb::maildir {
namespace {

namespace fs = std::filesystem;

// Runs `work` in `count` processes that start at the same moment (each waits on a pipe the
// parent closes once all are forked) and gives each one's exit status.
template <typename Work>
std::vector<int> atOnce(int count, Work work) {
  int gate[2];
  if (::pipe(gate) != 0) return {};
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) {
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(gate[1]);
      char byte;
      (void)!::read(gate[0], &byte, 1);
      int status = 1;
      try {
        status = work(i);
      } catch (...) {
      }
      ::_exit(status);
    }
    children.push_back(pid);
  }
  ::close(gate[0]);
  ::close(gate[1]);
  std::vector<int> statuses;
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    statuses.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }
  return statuses;
}

std::vector<std::string> leftovers(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().find(".new") != std::string::npos)
      names.push_back(entry.path().filename().string());
  return names;
}

// Commands started together on a fresh profile each find the profile and the store missing and
// create them: every one succeeds, all end with the same profile and the same store id, and
// none of them ever reads a host.ini that another one has only half written.
TEST(FirstStart, ConcurrentFirstStartsAgreeOnProfileAndStoreId) {
  for (int round = 0; round < 5; ++round) {
    test::TempDir home;
    const fs::path ini = home / "config/quillbox/host.ini";
    const fs::path root = home / "Mail";
    const fs::path results = home / "results";
    fs::create_directories(results);
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    const std::vector<int> statuses = atOnce(8, [&](int i) {
      Profile profile = loadProfile(ini);
      StoreConfig config = profile.stores.at(0);
      config.path = root;
      Store store(config, profile.languageId);
      test::writeFile(results / std::to_string(i), test::readFile(ini) + "\n" +
                                                       profile.stores.at(0).path.string() + "\n" +
                                                       store.storeId() + "\n");
      return 0;
    });
    ::unsetenv("XDG_DATA_HOME");
    ASSERT_EQ(statuses, std::vector<int>(8, 0)) << "round " << round;
    std::set<std::string> seen;
    for (int i = 0; i < 8; ++i) seen.insert(test::readFile(results / std::to_string(i)));
    EXPECT_EQ(seen.size(), 1u) << "round " << round << ": " << *seen.begin();
    EXPECT_EQ(seen.begin()->rfind(test::readFile(ini) + "\n", 0), 0u) << *seen.begin();
    EXPECT_NE(test::readFile(ini).find("\n[store]\n"), std::string::npos) << test::readFile(ini);
    EXPECT_EQ(loadProfile(ini).stores.at(0).path, home / "data/quillbox/Mail");
    EXPECT_EQ(leftovers(ini.parent_path()), std::vector<std::string>{});
    EXPECT_EQ(leftovers(root), std::vector<std::string>{});
  }
}

// A first start or a profile change that dies while host.ini is written (here: at the first
// write) leaves no empty or torn host.ini: the next start finds no profile or the old one.
TEST(FirstStart, ACrashWhileWritingTheProfileLeavesNoTornProfile) {
  test::TempDir home;
  const fs::path ini = home / "config/quillbox/host.ini";
  ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  auto crashingWhile = [](auto work) {
    return qb::test::inChild([&] {
      if (!qb::test::filterSystemCalls({SYS_write, SYS_writev, SYS_pwrite64},
                                       SECCOMP_RET_KILL_PROCESS))
        return 10;
      work();
      return 0;
    });
  };
  EXPECT_EQ(crashingWhile([&] { loadProfile(ini); }), -1);
  EXPECT_FALSE(fs::exists(ini)) << test::readFile(ini);
  const Profile first = loadProfile(ini);
  const std::string written = test::readFile(ini);
  ASSERT_NE(written.find("\n[store]\n"), std::string::npos) << written;

  Profile changed = first;
  changed.name = "changed";
  EXPECT_EQ(crashingWhile([&] { saveProfile(changed, ini); }), -1);
  EXPECT_EQ(test::readFile(ini), written);
  ::unsetenv("XDG_DATA_HOME");
}

TEST(FirstStart, CreateKeepsTheFirstFileAndReplaceUsesFreshTemporaries) {
  test::TempDir dir;
  const fs::path file = dir / "settings.ini";
  EXPECT_TRUE(linux_::createAtomically(file, "first\n"));
  EXPECT_FALSE(linux_::createAtomically(file, "second\n"));
  EXPECT_EQ(test::readFile(file), "first\n");

  // A temporary left by a crashed writer under the old fixed name is no obstacle.
  test::writeFile(dir / "settings.ini.new", "stale");
  const std::vector<int> statuses = atOnce(6, [&](int i) {
    linux_::replaceAtomically(file, "writer " + std::to_string(i) + "\n");
    return 0;
  });
  EXPECT_EQ(statuses, std::vector<int>(6, 0));
  EXPECT_EQ(test::readFile(file).rfind("writer ", 0), 0u) << test::readFile(file);
  EXPECT_EQ(leftovers(dir.path()), std::vector<std::string>{"settings.ini.new"});
}

}  // namespace
}  // namespace qb::maildir
