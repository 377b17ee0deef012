#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "MaildirTestStore.h"
#include "host/platform/Error.h"
#include "linux/common/DeferredSync.h"
#include "linux/common/GLibHandles.h"
#include "linux/common/WrittenDigests.h"
#include "linux/maildir/MaildirFileName.h"
#include "linux/maildir/Session.h"
#include "linux/maildir/Store.h"

namespace qb::maildir::test {
namespace {

namespace fs = std::filesystem;

const char* kReportName = "1700000000.M1P1Q1.host,U=17:2,RS";

Ref<ol::MailItem> firstMail(const Ref<MaildirApplication>& app) {
  auto items = app->Session()->GetDefaultFolder(ol::olFolderInbox)->Items();
  items->Sort("[ReceivedTime]", false);
  return std::dynamic_pointer_cast<ol::MailItem>(items->Item(1));
}

// The raw text from the line `from` up to (not including) the next line starting with `until`.
std::string partText(const std::string& text, const std::string& from, const std::string& until) {
  auto start = text.find(from);
  if (start == std::string::npos) return "<missing " + from + ">";
  auto end = text.find(until, start + from.size());
  return text.substr(start, end - start);
}

TEST(MaildirSave, RemovingOneAttachmentKeepsEveryOtherPartByteForByte) {
  TestStore store;
  std::string original = mimeFixture("alternative-two-attachments.eml");
  store.deliver(original, kReportName, 1700000123);
  auto app = store.open();
  auto mail = firstMail(app);
  ASSERT_EQ(mail->Attachments()->Count(), 2);
  mail->Attachments()->Item(1)->Delete();
  mail->Save();

  auto files = store.files();
  ASSERT_EQ(files.size(), 1u);
  std::string name = files[0].filename().string();
  EXPECT_NE(name, kReportName) << "a delivered file is never changed in place";
  EXPECT_EQ(name.find(",U="), std::string::npos) << "mbsync's UID must not travel";
  EXPECT_EQ(MaildirFileName::parse(name).flags, "RS");
  EXPECT_EQ(files[0].parent_path().filename(), "cur");
  EXPECT_EQ(mtimeOf(files[0]), 1700000123);
  EXPECT_TRUE(store.tmpEmpty());

  std::string written = readFile(files[0]);
  EXPECT_EQ(written.find("JVBERi0xLjQK"), std::string::npos);
  for (auto [from, until] :
       {std::pair{"--alt-2\nContent-Type: text/plain", "--alt-2--"},
        std::pair{"--mix-1\nContent-Type: text/csv", "--mix-1--"}, std::pair{"--mix-1--", "\x7f"}})
    EXPECT_EQ(partText(written, from, until), partText(original, from, until)) << from;
  EXPECT_NE(written.find("This is a multi-part message in MIME format."), std::string::npos);
}

TEST(MaildirSave, AddAtPositionOneBecomesTheFirstAttachment) {
  TestStore store;
  store.deliver(mimeFixture("alternative-two-attachments.eml"), kReportName);
  TempDir files;
  writeFile(files / "notes.txt", "first things first\n");
  auto app = store.open();
  auto mail = firstMail(app);
  int added = 0;
  mail->Events().AttachmentAdd.connect([&](Ref<ol::Attachment> a) {
    ++added;
    EXPECT_EQ(a->Index(), 1);
  });
  mail->Attachments()->Add((files / "notes.txt").string(), 1, "");
  EXPECT_EQ(added, 1);
  mail->Save();

  auto again = firstMail(store.open());
  auto attachments = again->Attachments();
  ASSERT_EQ(attachments->Count(), 3);
  EXPECT_EQ(attachments->Item(1)->FileName(), "notes.txt");
  EXPECT_EQ(attachments->Item(2)->FileName(), "report.pdf");
  EXPECT_EQ(attachments->Item(3)->FileName(), "data.csv");
  attachments->Item(1)->SaveAsFile((files / "back.txt").string());
  EXPECT_EQ(readFile(files / "back.txt"), "first things first\n");
}

// A saved attachment's MD5 is taken while it is written and handed to the session's record, for
// the file that is on disk: the same as reading it back gives, and no longer once it changed.
TEST(MaildirSave, SavingAnAttachmentRemembersTheDigestOfTheFileWritten) {
  TestStore store;
  store.deliver(mimeFixture("alternative-two-attachments.eml"), kReportName);
  TempDir files;
  auto app = store.open();
  linux_::WrittenDigests written;
  app->session()->keepWrittenDigests(&written);
  auto attachments = firstMail(app)->Attachments();
  auto md5OnDisk = [](const fs::path& path) {
    const std::string bytes = readFile(path);
    linux_::GCharPtr hex(g_compute_checksum_for_data(
        G_CHECKSUM_MD5, reinterpret_cast<const guchar*>(bytes.data()), bytes.size()));
    std::string upper = hex.get();
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
  };
  for (long i = 1; i <= attachments->Count(); ++i) {
    const fs::path path = files / attachments->Item(i)->FileName();
    attachments->Item(i)->SaveAsFile(path.string());
    ASSERT_TRUE(written.md5Of(path)) << path;
    EXPECT_EQ(*written.md5Of(path), md5OnDisk(path)) << path;
  }
  const fs::path report = files / "report.pdf";
  {
    std::ofstream out(report, std::ios::binary | std::ios::app);
    out << "more";
  }
  EXPECT_FALSE(written.md5Of(report));
  app->session()->keepWrittenDigests(nullptr);
}

TEST(MaildirSave, AnUnchangedMailIsNotRewritten) {
  TestStore store;
  fs::path file = store.deliver(mimeFixture("plain.eml"), kReportName);
  auto mail = firstMail(store.open());
  mail->Subject();
  mail->Save();
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(store.files().size(), 1u);
}

TEST(MaildirSave, AMessageGMimeCannotReproduceIsNeverRewritten) {
  TestStore store;
  std::string bytes = mimeFixture("malformed.eml");
  fs::path file = store.deliver(bytes, kReportName, 1700000500);
  auto mail = firstMail(store.open());
  mail->SetSubject("changed");
  try {
    mail->Save();
    FAIL() << "Save must report the failure";
  } catch (const PlatformError& e) {
    EXPECT_EQ(e.number(), ErrPathAccess);
  }
  ASSERT_EQ(store.files(), std::vector<fs::path>{file});
  EXPECT_EQ(readFile(file), bytes);
  EXPECT_EQ(mtimeOf(file), 1700000500);
  EXPECT_TRUE(store.tmpEmpty());
}

// A mail whose file is there twice under one name (as a crashed sync program leaves it), and
// a link in cur/ to a mail kept elsewhere (a search folder of links): rewriting one file would
// leave the other as it was, to be processed again or to differ from its copy. Both are
// refused, the refusal names the files, and nothing changes.
TEST(MaildirSave, AMailTwiceInItsFolderOrReachedThroughALinkIsNeverRewritten) {
  for (const bool twice : {true, false}) {
    SCOPED_TRACE(twice ? "twice" : "link");
    TestStore store;
    const std::string bytes = mimeFixture("plain.eml");
    fs::path file = store.deliver(bytes, "1700000000.M1P1Q1.host:2,S", 1700000500);
    fs::path other;
    if (twice) {
      other = store.deliver(bytes, "1700000000.M1P1Q1.host", 1700000500, "", "new");
    } else {
      other = store.root() / "elsewhere.eml";
      fs::rename(file, other);
      fs::create_symlink(other, file);
    }
    auto mail = firstMail(store.open());
    mail->SetSubject("changed");
    try {
      mail->Save();
      FAIL() << "Save must refuse";
    } catch (const PlatformError& e) {
      EXPECT_EQ(e.number(), ErrPathAccess);
      EXPECT_NE(std::string(e.what()).find("1700000000.M1P1Q1.host"), std::string::npos)
          << e.what();
    }
    EXPECT_EQ(readFile(file), bytes);
    EXPECT_EQ(readFile(other), bytes);
    EXPECT_EQ(fs::is_symlink(file), !twice);
    EXPECT_TRUE(store.tmpEmpty());
  }
}

TEST(MaildirSave, ACrLfMessageKeepsItsLineEndings) {
  TestStore store;
  std::string original = mimeFixture("crlf.eml");
  store.deliver(original, kReportName);
  auto mail = firstMail(store.open());
  mail->SetSubject("Renamed");
  mail->Save();
  std::string written = readFile(store.files().at(0));
  std::size_t bareLf = 0;
  for (std::size_t i = 0; i < written.size(); ++i)
    if (written[i] == '\n' && (i == 0 || written[i - 1] != '\r')) ++bareLf;
  EXPECT_EQ(bareLf, 0u);
}

// A crash after any step of a save, alone or within a batch (whose steps differ): the next open
// finds every message exactly once.
struct Crash {};

class MaildirSaveCrash : public ::testing::TestWithParam<std::tuple<bool, int>> {};

TEST_P(MaildirSaveCrash, LeavesEveryMessageExactlyOnceAfterTheNextOpen) {
  const bool batched = std::get<0>(GetParam());
  auto crashAfter = static_cast<SaveStep>(std::get<1>(GetParam()));
  TestStore store;
  std::string report = mimeFixture("alternative-two-attachments.eml");
  store.deliver(report, kReportName, 1700000100);
  store.deliver(mimeFixture("plain.eml"), "1700000200.M2P2Q2.host:2,S", 1700000200);
  std::string entryId;
  bool hit = false;
  {
    std::optional<linux_::DeferredSync> batch;
    if (batched) batch.emplace();
    auto app = store.open();
    auto mail = firstMail(app);
    entryId = mail->EntryID();
    app->session()->defaultStore()->setStepHook([&](SaveStep s) {
      if (s != crashAfter) return;
      hit = true;
      throw Crash{};
    });
    mail->Attachments()->Item(2)->Delete();
    try {
      mail->Save();
    } catch (const Crash&) {
    }
  }
  if (!hit) GTEST_SKIP() << "not a step of this kind of save on this file system";

  auto app = store.open();  // the next start resolves what the crash left
  auto files = store.files();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_TRUE(store.tmpEmpty());
  auto mail = std::dynamic_pointer_cast<ol::MailItem>(app->Session()->GetItemFromID(entryId, ""));
  ASSERT_TRUE(mail);
  EXPECT_EQ(mail->Subject(), "Report and data");
  long count = mail->Attachments()->Count();
  bool renamed = crashAfter >= SaveStep::RenamedIntoCur;
  EXPECT_EQ(count, renamed ? 1 : 2);
  std::set<std::time_t> mtimes;
  for (const fs::path& f : files) mtimes.insert(mtimeOf(f));
  EXPECT_EQ(mtimes, (std::set<std::time_t>{1700000100, 1700000200}));
  if (!renamed) {
    EXPECT_EQ(readFile(store.root() / "cur" / kReportName), report);
  }
  EXPECT_EQ(mail->EntryID(), entryId);
}

const char* const kStepNames[] = {"JournalWritten", "TempWritten",    "MtimeSet",
                                  "GroupSynced",    "RenamedIntoCur", "DirectorySynced",
                                  "OriginalRemoved"};
static_assert(std::size(kStepNames) == kSaveStepCount);

std::string stepName(const ::testing::TestParamInfo<int>& info) {
  return kStepNames[info.param];
}

std::string crashName(const ::testing::TestParamInfo<std::tuple<bool, int>>& info) {
  return std::string(std::get<0>(info.param) ? "Batched_" : "Alone_") +
         kStepNames[std::get<1>(info.param)];
}

// A save alone has no group sync.
std::vector<std::tuple<bool, int>> crashSteps() {
  std::vector<std::tuple<bool, int>> out;
  for (bool batched : {false, true})
    for (int step = 0; step < kSaveStepCount; ++step)
      if (batched || static_cast<SaveStep>(step) != SaveStep::GroupSynced)
        out.emplace_back(batched, step);
  return out;
}

INSTANTIATE_TEST_SUITE_P(EveryStep, MaildirSaveCrash, ::testing::ValuesIn(crashSteps()), crashName);

// Group commit: within a batch, mails whose attachments were filed are saved one after another.
// Whatever step of whichever mail a crash follows, the next open finds every mail once, whole,
// either as it was or processed, and a processed mail's filed file complete; when a mail's new
// version is renamed into cur/, nothing written before it still waits for a sync.
class MaildirGroupCommit : public ::testing::Test {
 protected:
  static constexpr int kMails = 3;

  void deliver(TestStore& store) {
    for (int n = 0; n < kMails; ++n)
      store.deliver(mimeFixture("alternative-two-attachments.eml"),
                    "17000000" + std::to_string(10 + n) + ".M" + std::to_string(n) + "P1.host:2,S",
                    1700000010 + n);
  }

  // Files the second attachment of every mail as out/<n>.csv and saves the mail without it;
  // the hook sees each step with the number of the mail.
  void processAll(TestStore& store, const fs::path& out,
                  const std::function<void(int, SaveStep)>& hook) {
    linux_::DeferredSync batch;
    auto app = store.open();
    Store& s = *app->session()->defaultStore();
    auto items = app->Session()->GetDefaultFolder(ol::olFolderInbox)->Items();
    items->Sort("[ReceivedTime]", false);
    std::vector<Ref<ol::MailItem>> mails;
    for (long i = 1; i <= kMails; ++i)
      mails.push_back(std::dynamic_pointer_cast<ol::MailItem>(items->Item(i)));
    for (int n = 0; n < kMails; ++n) {
      s.setStepHook([&hook, n](SaveStep step) { hook(n, step); });
      mails[n]->Attachments()->Item(2)->SaveAsFile((out / (std::to_string(n) + ".csv")).string());
      mails[n]->Attachments()->Item(2)->Delete();
      mails[n]->Save();
    }
    batch.finish();
  }
};

TEST_F(MaildirGroupCommit, ACrashAfterAnyStepOfAnyMailLeavesEachMailOnceAndItsFileWhole) {
  std::vector<std::pair<int, SaveStep>> steps;
  std::string filed;
  {
    TestStore store;
    deliver(store);
    qb::test::TempDir out;
    processAll(store, out.path(), [&](int n, SaveStep step) {
      steps.emplace_back(n, step);
      if (step == SaveStep::RenamedIntoCur) {
        EXPECT_EQ(linux_::deferredFileSystems(), 0u) << "mail " << n << " replaced unsynced work";
      }
    });
    filed = readFile(out.path() / "0.csv");
    auto app = store.open();
    for (const fs::path& file : store.files())
      EXPECT_EQ(readFile(file).find("filename=data.csv"), std::string::npos) << file;
  }
  ASSERT_FALSE(filed.empty());
  ASSERT_GE(steps.size(), static_cast<std::size_t>(kMails * 5));
  for (const auto& [when, step] : steps) {
    SCOPED_TRACE("crash after " + std::string(kStepNames[static_cast<int>(step)]) + " of mail " +
                 std::to_string(when));
    TestStore store;
    deliver(store);
    qb::test::TempDir out;
    EXPECT_THROW(processAll(store, out.path(),
                            [&](int n, SaveStep s) {
                              if (n == when && s == step) throw Crash{};
                            }),
                 Crash);
    auto app = store.open();
    EXPECT_TRUE(store.tmpEmpty());
    auto files = store.files();
    ASSERT_EQ(files.size(), static_cast<std::size_t>(kMails));
    std::set<std::time_t> mtimes;
    for (const fs::path& file : files) {
      const std::time_t mtime = mtimeOf(file);
      mtimes.insert(mtime);
      const int n = static_cast<int>(mtime - 1700000010);
      const bool processed = readFile(file).find("filename=data.csv") == std::string::npos;
      EXPECT_EQ(processed, n < when || (n == when && step >= SaveStep::RenamedIntoCur)) << file;
      if (processed) {
        EXPECT_EQ(readFile(out.path() / (std::to_string(n) + ".csv")), filed);
      }
    }
    EXPECT_EQ(mtimes.size(), static_cast<std::size_t>(kMails));
  }
}

// The lock that recovery takes cannot be opened for another reason than a lack of rights (a
// failing disk; here a folder in its place): the store is refused with the reason, rather than
// opened as if it were read-only with the save a crash left half-done neither finished nor
// reported. Once the lock can be taken, the next open finishes the save.
TEST(MaildirRecovery, ALockThatFailsRefusesTheStoreUntilTheSaveLeftIsFinished) {
  TestStore store;
  store.deliver(mimeFixture("alternative-two-attachments.eml"), kReportName, 1700000100);
  {
    auto app = store.open();
    auto mail = firstMail(app);
    app->session()->defaultStore()->setStepHook([](SaveStep s) {
      if (s == SaveStep::TempWritten) throw Crash{};
    });
    mail->Attachments()->Item(2)->Delete();
    EXPECT_THROW(mail->Save(), Crash);
  }
  const fs::path lock = store.root() / "quillbox-lock";
  fs::remove(lock);
  fs::create_directory(lock);
  EXPECT_THROW(store.open(), PlatformError);
  fs::remove(lock);
  store.open();
  EXPECT_TRUE(store.tmpEmpty());
  EXPECT_EQ(store.files().size(), 1u);
}

// A sync program renames the original while a save is under way: after a step of the save it
// changes the flags (as mbsync and Dovecot do) or moves the mail from new/ to cur/.
struct SyncRename {
  bool fromNew;         // delivered into new/ and moved to cur/ by the other program
  std::string renamed;  // the original's name after the other program's rename
  std::string flags;    // the flags the saved mail must end with
};

void PrintTo(const SyncRename& sync, std::ostream* os) {
  *os << (sync.fromNew ? "new/ -> " : "cur/ -> ") << sync.renamed;
}

class MaildirSaveBesideSync : public ::testing::TestWithParam<std::tuple<int, SyncRename>> {};

TEST_P(MaildirSaveBesideSync, TheSavedMailTakesTheCurrentFlagsAndIsThereOnce) {
  auto renameAfter = static_cast<SaveStep>(std::get<0>(GetParam()));
  const SyncRename& sync = std::get<1>(GetParam());
  TestStore store;
  const std::string base = "1700000000.M1P1Q1.host,U=17";
  fs::path original = sync.fromNew ? store.deliver(mimeFixture("alternative-two-attachments.eml"),
                                                   base, 1700000123, "", "new")
                                   : store.deliver(mimeFixture("alternative-two-attachments.eml"),
                                                   base + ":2,S", 1700000123);
  auto app = store.open();
  auto mail = firstMail(app);
  std::string entryId = mail->EntryID();
  mail->Attachments()->Item(1)->Delete();
  app->session()->defaultStore()->setStepHook([&](SaveStep s) {
    if (s == renameAfter) fs::rename(original, store.root() / "cur" / sync.renamed);
  });
  {
    // The group's sync is a step of a save within a batch only.
    std::optional<linux_::DeferredSync> batch;
    if (renameAfter == SaveStep::GroupSynced) batch.emplace();
    EXPECT_NO_THROW(mail->Save());
  }

  auto files = store.files();
  ASSERT_EQ(files.size(), 1u) << "no duplicate beside the saved mail";
  MaildirFileName name = MaildirFileName::parse(files[0].filename().string());
  EXPECT_NE(identityBase(name.base), identityBase(base)) << "the saved mail is a new file";
  EXPECT_EQ(name.flags, sync.flags);
  EXPECT_EQ(files[0].parent_path().filename(), "cur");
  EXPECT_EQ(mtimeOf(files[0]), 1700000123);
  EXPECT_EQ(readFile(files[0]).find("JVBERi0xLjQK"), std::string::npos);
  EXPECT_TRUE(store.tmpEmpty());
  auto again = std::dynamic_pointer_cast<ol::MailItem>(app->Session()->GetItemFromID(entryId, ""));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->Attachments()->Count(), 1);
  EXPECT_FALSE(again->UnRead());
}

std::string syncStepName(const ::testing::TestParamInfo<std::tuple<int, SyncRename>>& info) {
  return stepName({std::get<0>(info.param), info.index}) +
         (std::get<1>(info.param).fromNew ? "_MovedFromNew" : "_FlagsChanged");
}

INSTANTIATE_TEST_SUITE_P(
    EveryStepBeforeTheOriginalGoes, MaildirSaveBesideSync,
    ::testing::Combine(::testing::Range(0, static_cast<int>(SaveStep::OriginalRemoved)),
                       ::testing::Values(SyncRename{false, "1700000000.M1P1Q1.host,U=17:2,RS",
                                                    "RS"},
                                         SyncRename{true, "1700000000.M1P1Q1.host,U=17:2,S", "S"})),
    syncStepName);

// The same while the mail is read: renamed after its folder was listed, it is still read.
TEST(MaildirReadBesideSync, AMailRenamedAfterTheListingIsReadUnderItsNewName) {
  TestStore store;
  fs::path file = store.deliver(mimeFixture("alternative-two-attachments.eml"),
                                "1700000000.M1P1Q1.host:2,S", 1700000123, "", "new");
  auto app = store.open();
  auto items = app->Session()->GetDefaultFolder(ol::olFolderInbox)->Items();
  ASSERT_EQ(items->Count(), 1);
  fs::rename(file, store.root() / "cur" / "1700000000.M1P1Q1.host:2,FS");
  auto restricted = items->Restrict("[Attachment] > 0");
  EXPECT_EQ(restricted->Count(), 1) << "the renamed mail still counts";
  auto mail = std::dynamic_pointer_cast<ol::MailItem>(items->Item(1));
  ASSERT_TRUE(mail);
  EXPECT_EQ(mail->Attachments()->Count(), 2);
  fs::rename(store.root() / "cur" / "1700000000.M1P1Q1.host:2,FS",
             store.root() / "cur" / "1700000000.M1P1Q1.host:2,FRS");
  mail->SetUnRead(true);
  ASSERT_EQ(store.files().size(), 1u);
  EXPECT_EQ(MaildirFileName::parse(store.files()[0].filename().string()).flags, "FR")
      << "the other program's flag stays, ours is changed";
}

}  // namespace
}  // namespace qb::maildir::test
