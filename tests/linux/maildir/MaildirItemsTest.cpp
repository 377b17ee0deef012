/*
 * Tests the Items collection of a Maildir folder. It covers sorting by received time, restricting
 * by attachment count under English and German field names, and walking backwards while moving or
 * saving. It also covers views that fall behind the store's kept changes, ItemAdd events for mails
 * added by the object model or delivered by other programs, skipping entries in cur/ and new/ that
 * are no files, and Find with index errors. Most tests start from deliverFour, whose received
 * times fix a known order independent of file names.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "MaildirTestStore.h"
#include "host/platform/Error.h"

namespace qb::maildir::test {
namespace {

// Four mails delivered in an order that differs from their received times.
void deliverFour(TestStore& store) {
  // The third argument sets the received time. This file is named 1700000003 but gets 1700000300,
  // so sorting follows the times, not the names.
  store.deliver(mimeFixture("alternative-two-attachments.eml"), "1700000003.M3P1Q1.host:2,S",
                1700000300);
  store.deliver(mimeFixture("plain.eml"), "1700000001.M1P1Q1.host:2,S", 1700000400);
  // Goes into new/ with no ":2," info part; this mail has the earliest time, 1700000100.
  store.deliver(mimeFixture("attached-message.eml"), "1700000004.M4P1Q1.host,U=4", 1700000100, "",
                "new");
  store.deliver(mimeFixture("filenames-rfc2231.eml"), "1700000002.M2P1Q1.host:2,", 1700000200);
}

// Reads ReceivedTime of every item, from index 1 up, in the collection's current sort and filter
// order.
std::vector<std::time_t> receivedTimes(const Ref<ol::Items>& items) {
  std::vector<std::time_t> out;
  for (long i = 1; i <= items->Count(); ++i)
    out.push_back(std::dynamic_pointer_cast<ol::MailItem>(items->Item(i))->ReceivedTime());
  return out;
}

TEST(MaildirItems, SortByReceivedTimeAscendingAndDescending) {
  TestStore store;
  deliverFour(store);
  auto items = store.open()->Session()->GetDefaultFolder(ol::olFolderInbox)->Items();
  ASSERT_EQ(items->Count(), 4);
  // Brackets around the property name are optional; false sorts ascending, true descending.
  items->Sort("[ReceivedTime]", false);
  EXPECT_EQ(receivedTimes(items),
            (std::vector<std::time_t>{1700000100, 1700000200, 1700000300, 1700000400}));
  items->Sort("ReceivedTime", true);
  EXPECT_EQ(receivedTimes(items),
            (std::vector<std::time_t>{1700000400, 1700000300, 1700000200, 1700000100}));
  // An unknown property throws instead of leaving the order unchanged.
  EXPECT_THROW(items->Sort("[Nonsense]", false), PlatformError);
}

TEST(MaildirItems, RestrictToMailsWithAttachmentsInBothSpellingsKeepsTheSort) {
  TestStore store;
  deliverFour(store);
  auto items = store.open()->Session()->GetDefaultFolder(ol::olFolderInbox)->Items();
  items->Sort("[ReceivedTime]", false);
  // The English name and the German "Anlage" are both accepted, in any case and without spaces.
  // The restricted view keeps the ascending sort, and only plain.eml at 1700000400, which has no
  // attachment, drops out.
  for (const char* filter : {"[Attachment] > 0", "[Anlage] > 0", "[anlage]>0"}) {
    auto restricted = items->Restrict(filter);
    EXPECT_EQ(restricted->Count(), 3) << filter;
    EXPECT_EQ(receivedTimes(restricted),
              (std::vector<std::time_t>{1700000100, 1700000200, 1700000300}))
        << filter;
  }
  // A malformed operator throws.
  EXPECT_THROW(items->Restrict("[Attachment] >> 0"), PlatformError);
}

// A move takes the item out of both the restricted view and its parent. Walking from Count() down
// to 1 therefore leaves the indices of unvisited items valid.
TEST(MaildirItems, WalkingFromLastToFirstWhileMovingEveryItemVisitsEachOnce) {
  TestStore store;
  deliverFour(store);
  auto app = store.open();
  auto ns = app->Session();
  auto inbox = ns->GetDefaultFolder(ol::olFolderInbox);
  auto archive = inbox->Folders()->Add("Archive", 0);
  auto items = inbox->Items();
  items->Sort("[ReceivedTime]", false);
  auto restricted = items->Restrict("[Attachment] > 0");
  std::vector<std::string> moved;
  for (long i = restricted->Count(); i >= 1; --i) {
    auto mail = std::dynamic_pointer_cast<ol::MailItem>(restricted->Item(i));
    moved.push_back(mail->Subject());
    mail->Move(archive);
  }
  EXPECT_EQ(moved.size(), 3u);
  EXPECT_EQ(restricted->Count(), 0);
  EXPECT_EQ(items->Count(), 1);
  EXPECT_EQ(archive->Items()->Count(), 3);
  // files() with no folder counts the inbox files: only plain.eml is left.
  EXPECT_EQ(store.files().size(), 1u);
  EXPECT_EQ(store.files(".INBOX.Archive").size(), 3u);
  // A moved file loses its ",U=" part, as the earliest mail, delivered as ...host,U=4, shows once
  // it is in the archive.
  for (const auto& f : store.files(".INBOX.Archive"))
    EXPECT_EQ(f.filename().string().find(",U="), std::string::npos);
}

// Saving a mail after deleting its attachments rewrites its file. It still stays at its index with
// its received time, so the backward walk visits each of the four exactly once.
TEST(MaildirItems, SavingDuringAWalkKeepsTheItemInItsPlace) {
  TestStore store;
  deliverFour(store);
  auto items = store.open()->Session()->GetDefaultFolder(ol::olFolderInbox)->Items();
  items->Sort("[ReceivedTime]", false);
  for (long i = items->Count(); i >= 1; --i) {
    auto mail = std::dynamic_pointer_cast<ol::MailItem>(items->Item(i));
    auto attachments = mail->Attachments();
    // Attachments are also deleted from the last one down, so the remaining indices stay valid.
    for (long a = attachments->Count(); a >= 1; --a) attachments->Item(a)->Delete();
    mail->Save();
  }
  EXPECT_EQ(items->Count(), 4);
  EXPECT_EQ(receivedTimes(items),
            (std::vector<std::time_t>{1700000100, 1700000200, 1700000300, 1700000400}));
  EXPECT_EQ(items->Restrict("[Attachment] > 0")->Count(), 0);
}

// Only the last changes are kept for views to follow; a view left behind by more lists its
// folder again and still shows every mail under its current name, through its filter.
TEST(MaildirItems, AViewLeftFarBehindListsItsFolderAgain) {
  TestStore store;
  deliverFour(store);
  auto app = store.open();
  // Only two changes are kept, while twelve flag changes and a removal follow, so the idle views
  // must relist the folder.
  app->session()->defaultStore()->setKeptChanges(2);
  auto inbox = app->Session()->GetDefaultFolder(ol::olFolderInbox);
  auto idle = inbox->Items();
  auto idleWithAttachments = idle->Restrict("[Attachment] > 0");
  ASSERT_EQ(idle->Count(), 4);
  ASSERT_EQ(idleWithAttachments->Count(), 3);

  auto working = inbox->Items();
  working->Sort("[ReceivedTime]", false);
  // The rounds set UnRead to false, true, false, so every mail ends up read, and its file name
  // reflects the last change.
  for (int round = 0; round < 3; ++round)
    for (long i = 1; i <= working->Count(); ++i)
      std::dynamic_pointer_cast<ol::MailItem>(working->Item(i))->SetUnRead(round % 2 == 1);
  // This mail has an attachment, so the plain view drops from 4 to 3 and the filtered one from 3
  // to 2.
  working->Remove(1);  // the attached message, the earliest

  EXPECT_EQ(idle->Count(), 3);
  EXPECT_EQ(idleWithAttachments->Count(), 2);
  for (const auto& view : {idle, idleWithAttachments})
    for (long i = 1; i <= view->Count(); ++i) {
      auto mail = std::dynamic_pointer_cast<ol::MailItem>(view->Item(i));
      EXPECT_FALSE(mail->Subject().empty());
      EXPECT_FALSE(mail->UnRead()) << "the name after the last change";
    }
}

// Sending puts the new mail into the Outbox through the object model, and ItemAdd on the Outbox
// items fires once with it.
TEST(MaildirItems, ItemAddFiresForMailsArrivingThroughTheObjectModel) {
  TestStore store;
  auto app = store.open();
  auto outbox = app->Session()->GetDefaultFolder(ol::olFolderOutbox);
  auto items = outbox->Items();
  std::vector<std::string> added;
  items->Events().ItemAdd.connect(
      [&](Ref<ol::OutlookItem> item) { added.push_back(item->Subject()); });
  auto mail = std::dynamic_pointer_cast<ol::MailItem>(app->CreateItem(ol::olMailItem));
  mail->SetSubject("Off it goes");
  mail->SetTo("Bob <bob@example.com>");
  mail->Send();
  EXPECT_EQ(added, std::vector<std::string>{"Off it goes"});
  EXPECT_EQ(items->Count(), 1);
}

// checkForNewMail must not report mails that were present when the view was made. A newly
// delivered mail is reported once, even though the check runs twice.
TEST(MaildirItems, ItemAddFiresOnceForMailsOtherProgramsDeliver) {
  TestStore store;
  store.deliver(mimeFixture("plain.eml"), "1.M1.host:2,S");
  auto app = store.open();
  auto items = app->Session()->GetDefaultFolder(ol::olFolderInbox)->Items();
  std::vector<std::string> added;
  items->Events().ItemAdd.connect(
      [&](Ref<ol::OutlookItem> item) { added.push_back(item->Subject()); });
  app->session()->checkForNewMail();
  EXPECT_TRUE(added.empty()) << "what was there before is not new";
  store.deliver(mimeFixture("alternative-two-attachments.eml"), "2.M2.host", 1700000500, "", "new");
  app->session()->checkForNewMail();
  app->session()->checkForNewMail();
  EXPECT_EQ(added, std::vector<std::string>{"Report and data"});
}

// What stands in cur/ or new/ but is no file (a directory, a FIFO, a dangling or looping link)
// is no mail: the folder lists its mails without it, and reading it neither throws nor blocks.
TEST(MaildirItems, EntriesThatAreNoFilesAreNoMails) {
  // Seven entries are no files: a directory, two FIFOs, two links pointing at each other, and a
  // link to a missing path. Only the link to a real mail counts, which gives five items and
  // repeats 1700000400.
  TestStore store;
  deliverFour(store);
  const auto cur = store.root() / "cur";
  const auto nowhere = store.root() / "new" / "1700000009.M9P1Q1.host";
  std::filesystem::create_directories(cur / "1700000005.M5P1Q1.host:2,S" / "cur");
  ASSERT_EQ(::mkfifo((cur / "1700000006.M6P1Q1.host:2,").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((store.root() / "new" / "1700000007.M7P1Q1.host").c_str(), 0600), 0);
  std::filesystem::create_symlink(cur / "1700000008.M8P1Q1.host:2,", nowhere);
  // Together with the previous link this forms a loop, which reading must survive without
  // blocking.
  std::filesystem::create_symlink(nowhere, cur / "1700000008.M8P1Q1.host:2,");
  std::filesystem::create_symlink("/nonexistent/mail", cur / "1700000010.M10P1Q1.host:2,S");
  // A link to a mail file is a mail, as Dovecot takes it.
  std::filesystem::create_symlink(store.root() / "cur" / "1700000001.M1P1Q1.host:2,S",
                                  store.root() / "new" / "1700000011.M11P1Q1.host");

  auto items = store.open()->Session()->GetDefaultFolder(ol::olFolderInbox)->Items();
  EXPECT_EQ(items->Count(), 5);
  items->Sort("[ReceivedTime]", false);
  EXPECT_EQ(receivedTimes(items),
            (std::vector<std::time_t>{1700000100, 1700000200, 1700000300, 1700000400, 1700000400}));
}

// Find matches on the subject, and FindNext after the only match returns null. Items are indexed
// from 1, so 0 and Count()+1 both throw.
TEST(MaildirItems, FindBySubjectAndIndexErrors) {
  TestStore store;
  deliverFour(store);
  auto items = store.open()->Session()->GetDefaultFolder(ol::olFolderInbox)->Items();
  auto found = items->Find("[Subject] = 'Report and data'");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->Subject(), "Report and data");
  EXPECT_FALSE(items->FindNext());
  EXPECT_FALSE(items->Find("[Email1Address] = 'bob@example.com'"));
  EXPECT_THROW(items->Item(0), PlatformError);
  EXPECT_THROW(items->Item(5), PlatformError);
}

}  // namespace
}  // namespace qb::maildir::test
