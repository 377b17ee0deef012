#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "MaildirTestStore.h"
#include "host/platform/Error.h"
#include "linux/maildir/IdentityIndex.h"
#include "support/TempDir.h"

namespace qb::maildir::test {
namespace {

namespace fs = std::filesystem;

Ref<ol::MailItem> onlyMail(const Ref<ol::Folder>& folder) {
  auto items = folder->Items();
  EXPECT_EQ(items->Count(), 1);
  return std::dynamic_pointer_cast<ol::MailItem>(items->Item(1));
}

Ref<ol::MailItem> byId(const Ref<MaildirApplication>& app, const std::string& entryId,
                       const std::string& storeId) {
  return std::dynamic_pointer_cast<ol::MailItem>(app->Session()->GetItemFromID(entryId, storeId));
}

TEST(MaildirIdentity, EntryIdSurvivesFlagChangeSaveAndMoveAcrossReopening) {
  TestStore store;
  store.deliver(mimeFixture("alternative-two-attachments.eml"), "1700000000.M1P1Q1.host,U=9:2,");
  auto app = store.open();
  auto ns = app->Session();
  auto inbox = ns->GetDefaultFolder(ol::olFolderInbox);
  auto mail = onlyMail(inbox);
  const std::string id = mail->EntryID(), storeId = inbox->StoreID();
  ASSERT_FALSE(id.empty());

  mail->SetUnRead(false);
  EXPECT_EQ(byId(app, id, storeId)->EntryID(), id);
  mail->Attachments()->Item(1)->Delete();
  mail->Save();
  EXPECT_EQ(mail->EntryID(), id);
  EXPECT_EQ(byId(app, id, storeId)->Attachments()->Count(), 1);

  auto archive = ns->GetDefaultFolder(ol::olFolderInbox)->Folders()->Add("Archiv", 0);
  auto moved = std::dynamic_pointer_cast<ol::MailItem>(mail->Move(archive));
  EXPECT_EQ(moved->EntryID(), id);
  EXPECT_EQ(moved->Parent()->FolderPath(), "\\\\Personal Folders\\Inbox\\Archiv");
  moved->SetUnRead(true);

  auto reopened = store.open();
  auto found = byId(reopened, id, storeId);
  EXPECT_EQ(found->Subject(), "Report and data");
  EXPECT_EQ(found->EntryID(), id);
  EXPECT_TRUE(found->UnRead());
  EXPECT_EQ(found->Parent()->EntryID(), ".INBOX.Archiv");
  EXPECT_EQ(byId(reopened, id, "")->Subject(), "Report and data");
}

// A mail client sharing the Maildir renames a file when it changes its flags and may remove
// it; a lookup must follow what is on disk, not where the message was seen last.
TEST(MaildirIdentity, LookupsFollowRenamesAndRemovalsByAnotherProgram) {
  TestStore store;
  store.deliver(mimeFixture("plain.eml"), "1700000000.M1P1Q1.host:2,");
  auto app = store.open();
  auto inbox = app->Session()->GetDefaultFolder(ol::olFolderInbox);
  const std::string id = onlyMail(inbox)->EntryID();
  ASSERT_NE(byId(app, id, ""), nullptr);  // seen once, so its place is known

  fs::path cur = store.root() / "cur";
  fs::rename(cur / "1700000000.M1P1Q1.host:2,", cur / "1700000000.M1P1Q1.host,U=7:2,RS");
  auto found = byId(app, id, "");
  ASSERT_NE(found, nullptr);
  EXPECT_FALSE(found->UnRead());

  fs::remove(cur / "1700000000.M1P1Q1.host,U=7:2,RS");
  EXPECT_THROW(byId(app, id, ""), PlatformError);
}

TEST(MaildirIdentity, ARewrittenMessageIsFoundByItsHeaderWhenTheIndexIsLost) {
  TestStore store;
  store.deliver(mimeFixture("plain.eml"), "1700000000.M1P1Q1.host:2,S");
  std::string id;
  {
    auto app = store.open();
    auto mail = onlyMail(app->Session()->GetDefaultFolder(ol::olFolderInbox));
    id = mail->EntryID();
    mail->SetSubject("Renamed");
    mail->Save();
  }
  fs::remove(store.root() / "quillbox-ids");
  auto app = store.open();
  EXPECT_EQ(onlyMail(app->Session()->GetDefaultFolder(ol::olFolderInbox))->EntryID(), id);
  EXPECT_EQ(byId(app, id, "")->Subject(), "Renamed");
}

// Where each mail of a listed folder was seen is remembered compactly: a name that its
// identity spells is made again from it, any other kept whole. Every kind of name leads back to
// its own mail, also after another program renamed one of them.
TEST(MaildirIdentity, EveryKindOfFileNameIsFoundAgainByItsId) {
  TestStore store;
  const struct {
    const char* fixture;
    const char* name;
    const char* sub;
  } mails[] = {
      {"plain.eml", "1700000001.M1P1Q1.host:2,S", "cur"},                // flags sorted
      {"crlf.eml", "1700000002.M2P1Q1.host:2,SF", "cur"},                // flags unsorted
      {"attached-message.eml", "1700000003.M3P1Q1.host,U=5:2,", "cur"},  // a UID
      {"filenames-rfc2231.eml", "1700000004.M4P1Q1.host", "new"},        // no info part
      {"alternative-two-attachments.eml", "1700000005.M5P1Q1.host:2,a", "new"},
  };
  for (const auto& mail : mails)
    store.deliver(mimeFixture(mail.fixture), mail.name, 1700000000, "", mail.sub);
  auto app = store.open();
  auto items = app->Session()->GetDefaultFolder(ol::olFolderInbox)->Items();
  ASSERT_EQ(items->Count(), 5);
  std::vector<std::pair<std::string, std::string>> idAndSubject;
  for (long i = 1; i <= items->Count(); ++i) {
    auto mail = std::dynamic_pointer_cast<ol::MailItem>(items->Item(i));
    idAndSubject.emplace_back(mail->EntryID(), mail->Subject());
  }
  for (int round = 0; round < 2; ++round) {
    for (const auto& [id, subject] : idAndSubject) {
      auto found = byId(app, id, "");
      ASSERT_NE(found, nullptr) << subject;
      EXPECT_EQ(found->Subject(), subject);
      EXPECT_EQ(found->EntryID(), id);
    }
    // Another program marks two of them read: the places remembered are stale now.
    fs::path cur = store.root() / "cur";
    if (round == 0) {
      fs::rename(cur / "1700000001.M1P1Q1.host:2,S", cur / "1700000001.M1P1Q1.host:2,RS");
      fs::rename(store.root() / "new" / "1700000004.M4P1Q1.host",
                 cur / "1700000004.M4P1Q1.host:2,S");
    }
  }
}

// Lines the index reads back lie in the journal as it was loaded, or in a file of this process
// for those recorded since. Another process may replace the journal meanwhile (compacting it
// after a crash): both sessions go on finding every mail, and a third one finds all of them.
TEST(MaildirIdentity, RewrittenMailsAreFoundWhileAnotherProcessCompactsTheJournal) {
  TestStore store;
  constexpr int kMails = 30;
  for (int i = 0; i < kMails; ++i)
    store.deliver(mimeFixture("plain.eml"),
                  "17000000" + std::to_string(10 + i) + ".M" + std::to_string(i) + "P1Q1.host:2,S");
  auto first = store.open();
  auto items = first->Session()->GetDefaultFolder(ol::olFolderInbox)->Items();
  ASSERT_EQ(items->Count(), kMails);
  std::vector<std::pair<std::string, std::string>> idAndSubject;
  auto rewrite = [&](long i) {
    auto mail = std::dynamic_pointer_cast<ol::MailItem>(items->Item(i));
    std::string subject = "Rewritten " + std::to_string(i);
    mail->SetSubject(subject);
    mail->Save();
    idAndSubject.emplace_back(mail->EntryID(), subject);
  };
  for (long i = 1; i <= kMails / 2; ++i) rewrite(i);
  // A rewrite left half-done by a process that crashed: the next process to open the store
  // resolves it and writes the journal anew.
  {
    std::ofstream journal(store.root() / "quillbox-ids", std::ios::app);
    journal << "00AA\tINBOX\t1600000000.M9P9Q9.host\t1600000000.M8P9Q9.host\n";
  }
  auto second = store.open();
  for (const auto& [id, subject] : idAndSubject)
    EXPECT_EQ(byId(second, id, "")->Subject(), subject);
  for (long i = kMails / 2 + 1; i <= kMails; ++i) rewrite(i);
  for (const auto& [id, subject] : idAndSubject) {
    ASSERT_NE(byId(first, id, ""), nullptr);
    EXPECT_EQ(byId(first, id, "")->Subject(), subject);
  }
  auto third = store.open();
  for (const auto& [id, subject] : idAndSubject) EXPECT_EQ(byId(third, id, "")->Subject(), subject);
  EXPECT_EQ(first->session()->defaultStore()->retained().indexEntries,
            static_cast<std::size_t>(kMails));
}

TEST(MaildirIdentity, UnknownIdsAndNewItems) {
  TestStore store;
  auto app = store.open();
  EXPECT_THROW(app->Session()->GetItemFromID("0011", ""), PlatformError);
  EXPECT_THROW(app->Session()->GetItemFromID("", ""), PlatformError);
  EXPECT_THROW(app->Session()->GetFolderFromID(".Nowhere", ""), PlatformError);
  auto mail = std::dynamic_pointer_cast<ol::MailItem>(app->CreateItem(ol::olMailItem));
  EXPECT_EQ(mail->EntryID(), "");
  mail->SetSubject("Draft");
  mail->Save();
  ASSERT_NE(mail->EntryID(), "");
  EXPECT_EQ(mail->Parent()->Name(), "Drafts");
  EXPECT_EQ(byId(store.open(), mail->EntryID(), "")->Subject(), "Draft");
}

TEST(MaildirIdentity, FolderIdsRoundTrip) {
  TestStore store;
  auto app = store.open();
  auto sent = app->Session()->GetDefaultFolder(ol::olFolderSentMail);
  auto again = store.open()->Session()->GetFolderFromID(sent->EntryID(), sent->StoreID());
  EXPECT_EQ(again->FolderPath(), "\\\\Personal Folders\\Sent Items");
  EXPECT_EQ(again->StoreID(), sent->StoreID());
  EXPECT_THROW(app->Session()->GetFolderFromID(sent->EntryID(), "not-a-store"), PlatformError);
}

// The journal's last line torn (a power loss before its sync, a disk that filled up during the
// write): the next line is appended as a line of its own, not joined to the torn one, so that
// the rewrite it announces is known after a crash.
TEST(MaildirIdentity, ALineAfterATornOneIsReadAsItWasWritten) {
  qb::test::TempDir dir;
  const fs::path journal = dir.path() / "quillbox-ids";
  for (bool sync : {true, false}) {
    SCOPED_TRACE(sync ? "synced" : "unsynced");
    writeFile(journal, "31373030\t\t1700.M1P1.host\n3137\tArch");
    {
      IdentityIndex index(journal);
      index.load();
      index.record("42", {"", "1800.M2P2.host", "1700.M2P2.host"}, sync);
      index.record("43", {"", "1800.M3P3.host", ""}, sync);
    }
    IdentityIndex again(journal);
    again.load();
    ASSERT_TRUE(again.find("42"));
    EXPECT_EQ(again.find("42")->base, "1800.M2P2.host");
    EXPECT_EQ(again.find("42")->replacedBase, "1700.M2P2.host");
    ASSERT_TRUE(again.find("43"));
    EXPECT_EQ(again.find("43")->base, "1800.M3P3.host");
    EXPECT_TRUE(again.find("31373030"));
    EXPECT_FALSE(again.find("3137"));
    EXPECT_EQ(again.pending().size(), 1u);
  }
}

}  // namespace
}  // namespace qb::maildir::test
