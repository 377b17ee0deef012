// Folder monitoring through the add-in on a real Maildir: arrivals processed after the delay,
// the watched-folder list, the delay's value, the queue while a mail is processed, sent mails
// and the Deleted Items watchers.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/AttachmentRecords.h"
#include "engine/SwapOutFixture.h"
#include "monitor/FolderWatchers.h"
#include "monitor/Monitoring.h"

namespace qb::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Fixture that switches inbox watching on with a one-second delay before each test, and stops both
// the folder watchers and the Deleted Items watchers after it, including in tests that never
// started them.
class FolderWatchers : public SwapOutFixture {
 protected:
  void SetUp() override {
    SwapOutFixture::SetUp();
    ctx->settings.setBool("Options", "OptionsCheckBoxWatchInBox", true);
    // The delay text "1" makes every arrival wait one second before it is processed; TheDelay
    // overwrites this key per case.
    ctx->settings.set("Options", "TextBoxDelay", "1");
  }
  void TearDown() override {
    StopWatchingFolders(*ctx);
    StopWatchingDeletedItemsFolders(*ctx);
  }

  // Delivers as a delivery agent does: written in tmp/, renamed into new/.
  void arrive(const std::string& bytes, const std::string& maildirName = "") {
    // An empty maildirName delivers into the store's root Maildir, which is the Inbox; a name such
    // as "." plus a folder name delivers into that folder's Maildir. All three subfolders are
    // created so that the tmp/ write and the rename into new/ can both succeed.
    fs::path base = maildirName.empty() ? env->storeRoot() : env->storeRoot() / maildirName;
    for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(base / sub);
    // The counter keeps every file name unique within a test, so the third arrival is
    // "arrived3.host" and no rename overwrites an earlier mail.
    std::string name = "arrived" + std::to_string(++arrived_) + ".host";
    writeFile(base / "tmp" / name, bytes);
    // The rename makes the finished file appear in new/ in one step, so a watcher never sees a
    // half-written mail.
    fs::rename(base / "tmp" / name, base / "new" / name);
  }
  static TestMail mailWith(const std::string& subject, const std::string& file) {
    // Each attachment's bytes are "content of " plus its name, so attachments of different mails
    // differ.
    return receivedMail(subject, {{.name = file, .bytes = "content of " + file}});
  }
  // Runs the event loop until at least `files` attachments are filed, or returns false once the
  // timeout passes. Because it compares with >=, it cannot detect extra filings, so tests that
  // care about extras sleep afterwards and compare the whole list.
  bool waitFor(std::size_t files, std::chrono::milliseconds timeout = 10s) {
    return env->eventLoop.waitUntil([&] { return filed().size() >= files; }, timeout);
  }
  std::string inboxPath() {
    // The Inbox's folder path, in the form the WatchedFolders setting uses.
    return env->session().GetDefaultFolder(ol::olFolderInbox)->FolderPath();
  }

  // Arrivals so far in this test, used only to name the delivered files.
  int arrived_ = 0;
};

TEST_F(FolderWatchers, AMailDeliveredIntoNewIsProcessedAfterTheDelay) {
  WatchFolders(*ctx);
  // No WatchedFolders key is set here, which watches exactly one folder, as the first case of
  // TheListOfWatchedFolders also shows.
  ASSERT_EQ(WatchedFolderCount(*ctx), 1u);
  auto start = std::chrono::steady_clock::now();
  arrive(mailWith("Invoice", "invoice.pdf"));
  ASSERT_TRUE(waitFor(1));
  // Filing before one second has passed would mean the delay set in SetUp was skipped.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 1s) << "the delay comes first";
  EXPECT_EQ(filed(), std::vector<std::string>{"invoice.pdf"});
  // The loading flag must be cleared after processing, or later arrivals would be held back as in
  // the burst test.
  EXPECT_FALSE(ctx->state.loading);
}

TEST_F(FolderWatchers, AFlagChangeOfAKnownMailIsNoArrival) {
  // deliver places the mail in cur/, so it is already known when watching begins.
  deliver(mailWith("Old", "old.pdf"));  // in cur/ before watching began
  WatchFolders(*ctx);
  fs::path cur = env->storeRoot() / "cur";
  // Appending "F" renames the file inside cur/ the way a Maildir flag change does, so no new file
  // arrives in new/.
  for (const auto& e : fs::directory_iterator(cur))
    fs::rename(e.path(), cur / (e.path().filename().string() + "F"));
  arrive(mailWith("New", "new.pdf"));
  ASSERT_TRUE(waitFor(1));
  // The 1.5 s sleep outlasts the one-second delay, so a flag change wrongly taken for an arrival
  // would already show "old.pdf" in the list.
  env->eventLoop.sleep(1500ms);
  EXPECT_EQ(filed(), std::vector<std::string>{"new.pdf"});
}

TEST_F(FolderWatchers, TheListOfWatchedFolders) {
  struct Case {
    std::optional<std::string> watched;  // nullopt: the key is missing
    bool on;
    // The number of watchers expected after WatchFolders for this case.
    std::size_t watchers;
  };
  // Neither Projects nor the folder below it exists yet; the checks after the loop confirm that
  // watching created both.
  const std::string nested = inboxPath() + "\\Projects\\2026";
  // A missing key watches one folder and an empty string watches none. The Inbox listed twice
  // gives two watchers, so duplicates are not merged. With the switch off, nothing is watched even
  // when the key is missing.
  for (const Case& c : std::vector<Case>{{std::nullopt, true, 1},
                                         {"", true, 0},
                                         {nested, true, 1},
                                         {inboxPath() + ";" + inboxPath(), true, 2},
                                         {std::nullopt, false, 0}}) {
    SCOPED_TRACE(c.watched.value_or("(missing)"));
    if (c.watched)
      ctx->settings.set("Options", "WatchedFolders", *c.watched);
    else
      ctx->settings.remove("Options", "WatchedFolders");
    ctx->settings.setBool("Options", "OptionsCheckBoxWatchInBox", c.on);
    WatchFolders(*ctx);
    EXPECT_EQ(WatchedFolderCount(*ctx), c.watchers);
    // Stopping after each case keeps the counts from adding up across cases.
    StopWatchingFolders(*ctx);
  }
  Ref<ol::Folder> inbox = env->session().GetDefaultFolder(ol::olFolderInbox);
  Ref<ol::Folder> projects = inbox->Folders()->Item("Projects");
  ASSERT_TRUE(projects) << "a listed folder whose parents are missing is created";
  EXPECT_TRUE(projects->Folders()->Item("2026"));
  // No message box appeared in any case, not even for the nested folder that had to be created.
  EXPECT_TRUE(env->ui.messages().empty());
}

TEST_F(FolderWatchers, AFolderThatCannotBeFoundIsReportedAndSkipped) {
  ctx->settings.set("Options", "WatchedFolders", "\\\\No Store\\Inbox;" + inboxPath());
  // The box must show exactly this text; verify below checks that it was shown.
  env->ui.answerMsgBox(forms::vbOK, "The following folder was not found:\r\n\\\\No Store\\Inbox");
  WatchFolders(*ctx);
  // Only the Inbox is watched: the missing store is reported and skipped, not allowed to fail the
  // whole list.
  EXPECT_EQ(WatchedFolderCount(*ctx), 1u);
  env->ui.verify();
}

TEST_F(FolderWatchers, TheDelay) {
  struct Case {
    bool delay;
    std::string text;
    long seconds;
  };
  // Text from "5" to "60" is taken as the number of seconds. "0", "61", "abc", "", and "3x" fall
  // back to 2, and with the delay switch off the result is 0 whatever the text says.
  for (const Case& c : std::vector<Case>{{true, "0", 2},
                                         {true, "61", 2},
                                         {true, "abc", 2},
                                         {true, "5", 5},
                                         {true, "60", 60},
                                         {true, "", 2},
                                         {true, "3x", 2},
                                         {false, "5", 0}}) {
    SCOPED_TRACE(c.text);
    ctx->settings.setBool("Options", "CheckBoxDelayProcess", c.delay);
    ctx->settings.set("Options", "TextBoxDelay", c.text);
    EXPECT_EQ(DelayTime(*ctx).count(), c.seconds);
  }
}

TEST_F(FolderWatchers, StoppingAndStartingAgainLeavesOneWatcherPerFolder) {
  // Gives the default store a Deleted Items folder, so there is a folder for the Deleted Items
  // watcher to watch.
  env->session().defaultStore()->defaultFolderForWriting(ol::olFolderDeletedItems);
  WatchFolders(*ctx);
  StopWatchingFolders(*ctx);
  // A stop followed by a second start must not leave the first watcher running alongside the new
  // one.
  WatchFolders(*ctx);
  EXPECT_EQ(WatchedFolderCount(*ctx), 1u);
  WatchDeletedItemsFolders(*ctx);
  // A second call without a stop in between must not add a second Deleted Items watcher.
  WatchDeletedItemsFolders(*ctx);
  EXPECT_EQ(WatchedDeletedItemsFolderCount(*ctx), 1u);
  arrive(mailWith("Once", "once.pdf"));
  ASSERT_TRUE(waitFor(1));
  // The sleep outlasts the delay, so a leftover watcher would have filed "once.pdf" a second time
  // by now.
  env->eventLoop.sleep(1500ms);
  EXPECT_EQ(filed(), std::vector<std::string>{"once.pdf"});
}

TEST_F(FolderWatchers, ABurstWhileAMailIsProcessedIsQueuedAndAllHandled) {
  WatchFolders(*ctx);
  // While loading is true, the watcher must queue arrivals instead of processing them.
  ctx->state.loading = true;  // a mail is being processed
  constexpr int kBurst = 200;
  for (int i = 0; i < kBurst; ++i)
    arrive(mailWith("Burst " + std::to_string(i), "f" + std::to_string(i) + ".txt"));
  env->eventLoop.sleep(500ms);
  // Nothing may be filed while the flag is still set.
  EXPECT_TRUE(filed().empty());
  ctx->state.loading = false;
  // Once the flag is cleared, all 200 queued mails must be filed.
  ASSERT_TRUE(waitFor(kBurst, 60s)) << filed().size() << " of " << kBurst;
  EXPECT_EQ(filed().size(), static_cast<std::size_t>(kBurst));
}

TEST_F(FolderWatchers, ABurstOfDeliveriesWaitsOneDelayNotOneForEachMail) {
  WatchFolders(*ctx);
  constexpr int kBurst = 30;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kBurst; ++i)
    arrive(mailWith("Quick " + std::to_string(i), "q" + std::to_string(i) + ".txt"));
  ASSERT_TRUE(waitFor(kBurst, 60s)) << filed().size() << " of " << kBurst;
  // Thirty mails each waiting a one-second delay in turn would take about 30 s; staying under 15 s
  // shows that the waits overlap.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 15s)
      << "each mail waited for the one before it to be done";
}

TEST_F(FolderWatchers, SentMailsLoseTheirAttachmentsWhenAskedAndSignedOnesAreLeftAlone) {
  ctx->settings.setBool("Options", "CheckBoxDeleteSentAttachments", true);
  // Personal mails processed too: the signed mail is left alone for its signature alone.
  ctx->settings.setBool("Options", "OptionsCheckBoxSensitivity", true);
  Ref<ol::Folder> sent = env->session().GetDefaultFolder(ol::olFolderSentMail);
  // Sent Items becomes the only watched folder.
  ctx->settings.set("Options", "WatchedFolders", sent->FolderPath());
  // The store cannot write a signed mail back unchanged and refuses: a mail that was not left
  // alone shows as a failure here.
  std::vector<std::string> failures;
  // Collects the subject and error text of every processed mail whose outcome reports an error.
  monitoring(*ctx).processed = [&](const Ref<ol::MailItem>& mail, const SwapOutOutcome& outcome) {
    if (!outcome.errors.empty()) failures.push_back(mail->Subject() + ": " + outcome.errors);
  };
  WatchFolders(*ctx);
  // The Sent Items Maildir is named "." plus the folder name, under the store root.
  std::string sentDir = "." + sent->Name();
  const std::string signedBytes = readFile(testData("mime/signed-with-attachments.eml"));
  arrive(signedBytes, sentDir);
  arrive(mailWith("Sent report", "report.pdf"), sentDir);
  auto sentItems = sent->Items();
  // Items are indexed from 1. "(no mail)" is returned while no mail with that subject is present,
  // so the wait below keeps going until the mail arrives.
  auto attachmentsOf = [&](const std::string& subject) {
    for (long i = 1; i <= sentItems->Count(); ++i) {
      auto mail = std::dynamic_pointer_cast<ol::MailItem>(sentItems->Item(i));
      if (mail && mail->Subject() == subject) return attachmentNames(mail);
    }
    return std::vector<std::string>{"(no mail)"};
  };
  // Waits until the report's only attachment left is the info file.
  ASSERT_TRUE(env->eventLoop.waitUntil(
      [&] { return attachmentsOf("Sent report") == std::vector<std::string>{kInfoFileName}; }, 10s))
      << "only the note of what was deleted is left";
  env->eventLoop.sleep(1500ms);
  // The sleep above outlasts the delay, so a late swap-out would already show up in filed().
  EXPECT_TRUE(filed().empty()) << "deleted, not swapped out";
  // Not one byte of the signed mail changed: its signature still holds.
  std::vector<std::string> signedFiles;
  // The signed mail may still be in new/ or already in cur/; exactly one file must match its
  // original bytes.
  for (const char* sub : {"new", "cur"})
    for (const auto& e : fs::directory_iterator(env->storeRoot() / sentDir / sub))
      if (readFile(e.path()) == signedBytes) signedFiles.push_back(e.path().string());
  EXPECT_EQ(signedFiles.size(), 1u) << "the signed mail was rewritten";
  EXPECT_TRUE(failures.empty()) << failures.front();
}

TEST_F(FolderWatchers, AMailWithStoredFilesMovedIntoDeletedItemsAsksAndTrashesThem) {
  auto mail = deliver(mailWith("Filed", "filed.pdf"));
  // Swapping out first leaves a stored file on disk for the Deleted Items watcher to trash.
  ASSERT_TRUE(swapOut(mail));
  ASSERT_EQ(filed(), std::vector<std::string>{"filed.pdf"});
  env->session().defaultStore()->defaultFolderForWriting(ol::olFolderDeletedItems);
  Ref<ol::Folder> deleted = env->session().GetDefaultFolder(ol::olFolderDeletedItems);
  fs::path deletedDir = env->storeRoot() / ("." + deleted->Name());
  WatchDeletedItemsFolders(*ctx);
  ASSERT_EQ(WatchedDeletedItemsFolderCount(*ctx), 1u);
  // Answers Yes to the question about swapped-out attachments that the move into Deleted Items
  // raises.
  env->ui.answerMsgBox(forms::vbYes, "The e-mail contains swapped out attachments!");
  // Another mail reader moves the mail into Deleted Items.
  for (const auto& e : fs::directory_iterator(env->storeRoot() / "cur"))
    fs::rename(e.path(), deletedDir / "cur" / e.path().filename());
  // The stored file vanishing from the filed list shows that the Yes led to it being trashed.
  EXPECT_TRUE(env->eventLoop.waitUntil([&] { return filed().empty(); }, 10s));
  env->ui.verify();
}

}  // namespace
}  // namespace qb::test
