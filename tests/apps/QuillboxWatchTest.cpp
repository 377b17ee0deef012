// `quillbox watch` as a user or the service manager runs it: started, fed mails by copying them
// into new/, stopped with SIGTERM; one watcher per profile.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "QuillboxProcess.h"
#include "support/TempDir.h"
#include "support/TestMail.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::QuillboxProcess;
using test::TempDir;
using test::TestMail;
using test::writeFile;

TestMail mailWithDocument(int n) {
  return {.from = "Anna Berger <anna@example.org>",
          .to = "Erika <erika@example.com>",
          .subject = "Document " + std::to_string(n),
          .date = "Mon, 09 Mar 2009 12:00:00 +0000",
          .messageId = "watch-" + std::to_string(n) + "@example.org",
          .text = "Hello,\r\nthe file.",
          .attachments = {{.name = "doc" + std::to_string(n) + ".pdf",
                           .bytes = "%PDF-1.4\n% document " + std::to_string(n) + "\n",
                           .type = "application/pdf"}}};
}

std::size_t filed(const fs::path& documents, const std::string& name) {
  std::size_t found = 0;
  if (!fs::exists(documents)) return 0;
  for (const auto& entry : fs::recursive_directory_iterator(documents))
    if (entry.is_regular_file() && entry.path().filename() == name) ++found;
  return found;
}

template <typename Done>
bool waitFor(Done done, std::chrono::milliseconds timeout = 30s) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

class QuillboxWatch : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"settings", "set", "Options", "OptionsCheckBoxWatchInBox",
                                   "True"},
          std::vector<std::string>{"settings", "set", "Options", "TextBoxDelay", "1"}}) {
      QuillboxProcess set(home, args, "set");
      ASSERT_EQ(set.wait(), 0) << set.err();
    }
  }
  fs::path inbox() const { return home / ".local/share/quillbox/Mail"; }
  // As `cp mail.eml ~/.local/share/quillbox/Mail/new/` does: created, written, closed in new/.
  void copyIntoNew(int n) {
    fs::create_directories(inbox() / "new");
    writeFile(inbox() / "new" / ("mail" + std::to_string(n) + ".eml"), mailWithDocument(n));
  }
  bool started(QuillboxProcess& watch) {
    return waitFor([&] {
             return watch.err().find("watching") != std::string::npos || !watch.running();
           }) &&
           watch.running();
  }
  TempDir home;
};

TEST_F(QuillboxWatch, FilesADeliveredMailRefusesASecondWatcherAndEndsOnSigterm) {
  QuillboxProcess watch(home, {"watch"}, "watch");
  ASSERT_TRUE(started(watch)) << watch.err();

  QuillboxProcess second(home, {"watch"}, "second");
  EXPECT_EQ(second.wait(), 2);
  EXPECT_NE(second.err().find("another quillbox watch already runs on this profile"),
            std::string::npos)
      << second.err();

  copyIntoNew(1);
  EXPECT_TRUE(waitFor([&] { return filed(home / "Documents", "doc1.pdf") == 1; })) << watch.err();
  EXPECT_TRUE(waitFor([&] {
    return watch.err().find("processed \"Document 1\"") != std::string::npos;
  })) << watch.err();

  watch.signal(SIGTERM);
  EXPECT_EQ(watch.wait(), 0) << watch.err();
  EXPECT_EQ(filed(home / "Documents", "doc1.pdf"), 1u);

  // Once it has ended, the profile is free for the next watcher.
  QuillboxProcess next(home, {"watch"}, "next");
  ASSERT_TRUE(started(next)) << next.err();
  next.signal(SIGINT);
  EXPECT_EQ(next.wait(), 0) << next.err();
}

// What arrives while no watcher runs is processed at the next start, and a watcher killed
// before it finished a mail leaves it to the next; what was in the folder before it was ever
// watched is old mail and left alone.
TEST_F(QuillboxWatch, MailThatCameWhileNothingWatchedIsProcessedAtStartAndAKillLosesNothing) {
  copyIntoNew(1);  // before the folder was ever watched
  {
    QuillboxProcess watch(home, {"watch"}, "first");
    ASSERT_TRUE(started(watch)) << watch.err();
    watch.signal(SIGTERM);
    ASSERT_EQ(watch.wait(), 0) << watch.err();
  }
  copyIntoNew(2);  // while nothing watched
  {
    QuillboxProcess set(home, {"settings", "set", "Options", "TextBoxDelay", "30"}, "set");
    ASSERT_EQ(set.wait(), 0);
    QuillboxProcess watch(home, {"watch"}, "killed");
    ASSERT_TRUE(started(watch)) << watch.err();
    copyIntoNew(3);
    std::this_thread::sleep_for(1500ms);  // both reported, both waiting for their delay
    watch.signal(SIGKILL);
    watch.wait();
  }
  EXPECT_EQ(filed(home / "Documents", "doc2.pdf"), 0u);
  EXPECT_EQ(filed(home / "Documents", "doc3.pdf"), 0u);
  QuillboxProcess set(home, {"settings", "set", "Options", "TextBoxDelay", "1"}, "set");
  ASSERT_EQ(set.wait(), 0);
  QuillboxProcess watch(home, {"watch"}, "restarted");
  ASSERT_TRUE(started(watch)) << watch.err();
  EXPECT_TRUE(waitFor([&] {
    return filed(home / "Documents", "doc2.pdf") == 1 && filed(home / "Documents", "doc3.pdf") == 1;
  })) << watch.err();
  std::this_thread::sleep_for(1500ms);
  watch.signal(SIGTERM);
  EXPECT_EQ(watch.wait(), 0) << watch.err();
  EXPECT_EQ(filed(home / "Documents", "doc1.pdf"), 0u);
  EXPECT_EQ(filed(home / "Documents", "doc2.pdf"), 1u);
  EXPECT_EQ(filed(home / "Documents", "doc3.pdf"), 1u);
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A mail that cannot be processed is logged once and never tried again, not even after a
// restart; a watched folder removed under the watcher is reported once and the others go on.
TEST_F(QuillboxWatch, AFailingMailIsLoggedOnceAndAVanishedFolderReportedOnce) {
  const fs::path root = home / "Mail";
  for (const fs::path& dir : {root, root / ".Projects"})
    for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(dir / sub);
  QuillboxProcess set(
      home, {"settings", "set", "Options", "WatchedFolders", "\\\\Mail\\Inbox;\\\\Mail\\Projects"},
      "set");
  ASSERT_EQ(set.wait(), 0) << set.err();
  const std::vector<std::string> args{"--store", root.string(), "watch"};
  QuillboxProcess watch(home, args, "watch");
  ASSERT_TRUE(started(watch)) << watch.err();
  EXPECT_NE(watch.err().find("watching 2 folders"), std::string::npos) << watch.err();

  // GMime cannot write this one back byte for byte: its attachment cannot be taken out.
  writeFile(root / "new" / "unwritable.eml",
            test::readFile(std::string(QUILLBOX_TEST_DATA) + "/mime/unwritable-empty-base64.eml"));
  ASSERT_TRUE(waitFor([&] { return watch.err().find("could not process") != std::string::npos; }))
      << watch.err();
  fs::remove_all(root / ".Projects");
  ASSERT_TRUE(waitFor([&] { return watch.err().find("is gone") != std::string::npos; }))
      << watch.err();
  writeFile(root / "new" / "good.eml", mailWithDocument(7));
  EXPECT_TRUE(waitFor([&] { return filed(home / "Documents", "doc7.pdf") == 1; })) << watch.err();
  std::this_thread::sleep_for(2s);
  watch.signal(SIGTERM);
  EXPECT_EQ(watch.wait(), 0) << watch.err();
  EXPECT_EQ(count(watch.err(), "could not process"), 1u) << watch.err();
  EXPECT_EQ(count(watch.err(), "is gone"), 1u) << watch.err();

  QuillboxProcess again(home, args, "again");
  ASSERT_TRUE(started(again)) << again.err();
  std::this_thread::sleep_for(2500ms);
  again.signal(SIGTERM);
  EXPECT_EQ(again.wait(), 0) << again.err();
  EXPECT_EQ(count(again.err(), "could not process"), 0u) << again.err();
}

TEST_F(QuillboxWatch, RefusesToStartWhileMonitoringIsOff) {
  QuillboxProcess off(home, {"settings", "set", "Options", "OptionsCheckBoxWatchInBox", "False"},
                      "off");
  ASSERT_EQ(off.wait(), 0);
  QuillboxProcess watch(home, {"watch"}, "watch");
  EXPECT_EQ(watch.wait(), 2);
  EXPECT_NE(watch.err().find("monitoring is switched off"), std::string::npos) << watch.err();
}

}  // namespace
}  // namespace qb
