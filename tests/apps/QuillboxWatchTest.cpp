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
