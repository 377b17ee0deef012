#include <gtest/gtest.h>

#include <filesystem>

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
