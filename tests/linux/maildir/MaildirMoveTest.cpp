#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "MaildirTestStore.h"
#include "host/platform/Error.h"
#include "linux/maildir/MaildirNames.h"
#include "linux/maildir/Store.h"
#include "support/ChildProcess.h"

namespace qb::maildir::test {
namespace {

namespace fs = std::filesystem;

const char* kDelivered = "1700000000.M1P1Q1.host:2,";

// Every message file of the store, as "<folder dir>/<cur|new|tmp>/<name>".
std::vector<std::string> messageFiles(const fs::path& root) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string sub = entry.path().parent_path().filename().string();
    if (!entry.is_regular_file() || (sub != "cur" && sub != "new" && sub != "tmp")) continue;
    names.push_back(fs::relative(entry.path(), root).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

Store openStore(const TestStore& test) {
  return Store(test.profile().stores.at(0), 1033);
}

// Moving a mail to another folder and changing its flags renames its file; at no point and on
// no file system does the mail end under two names, and the content is the delivered one.
// Where renameat2 is missing (ENOSYS) the store links and unlinks instead.
TEST(MaildirMove, AMovedAndFlaggedMailEndsUnderOneName) {
  for (int refused : {0, ENOSYS, EINVAL}) {
    SCOPED_TRACE(refused);
    TestStore test;
    test.deliver(mimeFixture("plain.eml"), kDelivered);
    const int status = qb::test::inChild([&] {
      if (refused && !qb::test::refuseRenameat2(refused)) return 10;
      Store store = openStore(test);
      store.ensureFolder(".Archive");
      const MessageFile file = store.listMessages(kInboxName).at(0);
      const MessageFile moved =
          store.move(kInboxName, file, store.entryIdOf(kInboxName, file), ".Archive");
      store.setFlags(".Archive", moved, "S");
      return 0;
    });
    ASSERT_NE(status, 10) << "cannot filter system calls here";
    ASSERT_EQ(status, 0);
    EXPECT_EQ(messageFiles(test.root()),
              std::vector<std::string>{".Archive/cur/1700000000.M1P1Q1.host:2,S"});
    EXPECT_EQ(readFile(test.root() / ".Archive/cur/1700000000.M1P1Q1.host:2,S"),
              mimeFixture("plain.eml"));
  }
}

// A crash in the middle of a move (here: the process dies the moment it would unlink anything)
// leaves the mail under its old name or its new one, never under both.
TEST(MaildirMove, ACrashDuringAMoveNeverLeavesTheMailTwice) {
  TestStore test;
  test.deliver(mimeFixture("plain.eml"), kDelivered);
  const int status = qb::test::inChild([&] {
    Store store = openStore(test);
    store.ensureFolder(".Archive");
    const MessageFile file = store.listMessages(kInboxName).at(0);
    const std::string id = store.entryIdOf(kInboxName, file);
    if (!qb::test::crashAtUnlink()) return 10;
    const MessageFile moved = store.move(kInboxName, file, id, ".Archive");
    store.setFlags(".Archive", moved, "S");
    return 0;
  });
  ASSERT_NE(status, 10) << "cannot filter system calls here";
  EXPECT_EQ(messageFiles(test.root()).size(), 1u)
      << ::testing::PrintToString(messageFiles(test.root()));
}

// A file that already has the name the mail would take is never replaced: the move fails and
// both files stay as they were.
TEST(MaildirMove, NeverReplacesAFileThatHasTheTargetName) {
  TestStore test;
  test.deliver(mimeFixture("plain.eml"), kDelivered);
  test.deliver("another program's file", kDelivered, 1700000000, ".Archive");
  Store store = openStore(test);
  const MessageFile file = store.listMessages(kInboxName).at(0);
  try {
    store.move(kInboxName, file, store.entryIdOf(kInboxName, file), ".Archive");
    ADD_FAILURE() << "the move replaced a file";
  } catch (const PlatformError& e) {
    EXPECT_EQ(e.number(), ErrFileExists) << e.what();
  }
  EXPECT_EQ(readFile(test.root() / "cur" / kDelivered), mimeFixture("plain.eml"));
  EXPECT_EQ(readFile(test.root() / ".Archive/cur" / kDelivered), "another program's file");
}

}  // namespace
}  // namespace qb::maildir::test
