/*
 * Drives the maildir-backed object model end to end through a TestStore. Each test delivers
 * fixture messages into a temporary Maildir++ store, opens an application on it and checks what
 * the objects report. Events are observed through connected lambdas that either append to a log or
 * write a cancel flag, so the order of log entries and the effect of a cancel are what gets
 * checked. The tests cover explorer and inspector lifecycles, captions per profile language,
 * sending to the Outbox, two-step deletion, user properties across a reopen, reply and forward,
 * meeting requests, and SaveAs in each format, including on a full disk.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MaildirTestStore.h"
#include "host/platform/Error.h"
#include "linux/maildir/MaildirUi.h"
#include "support/SmallTmpfs.h"

namespace qb::maildir::test {
namespace {

// Yields an empty pointer when the item is not a MailItem, so callers apply it only to items they
// expect to be mails.
Ref<ol::MailItem> asMail(const Ref<ol::OutlookItem>& item) {
  return std::dynamic_pointer_cast<ol::MailItem>(item);
}

TEST(MaildirSession, ExplorersAndInspectorsRaiseTheirEventsInOrder) {
  TestStore store;
  store.deliver(mimeFixture("plain.eml"), "1.M1.host:2,S");
  auto app = store.open();
  std::vector<std::string> log;
  // Handlers are connected before any window exists, so the log captures the NewExplorer and
  // NewInspector events themselves. The nested connections then hook each new window as it
  // appears.
  app->Explorers()->Events().NewExplorer.connect([&](Ref<ol::Explorer> e) {
    log.push_back("NewExplorer " + e->CurrentFolder()->Name());
    // A weak pointer keeps the handler, which is stored in the explorer's own signal, from keeping
    // the explorer alive. The lock() relies on the explorer still existing whenever
    // SelectionChange fires.
    std::weak_ptr<ol::Explorer> weak = e;
    e->Events().SelectionChange.connect([&log, weak] {
      log.push_back("SelectionChange " + std::to_string(weak.lock()->Selection()->Count()));
    });
    e->Events().Close.connect([&log] { log.push_back("ExplorerClose"); });
  });
  app->Inspectors()->Events().NewInspector.connect([&](Ref<ol::Inspector> i) {
    log.push_back("NewInspector " + i->CurrentItem()->Subject());
    i->CurrentItem()->Events().Open.connect([&log] { log.push_back("Open"); });
  });

  auto inbox = app->Session()->GetDefaultFolder(ol::olFolderInbox);
  auto explorer = std::dynamic_pointer_cast<MaildirExplorer>(app->Explorers()->Add(inbox));
  // Adding an explorer makes it the active one.
  EXPECT_EQ(app->ActiveExplorer(), explorer);
  auto mail = inbox->Items()->Item(1);
  // Selecting one mail raises SelectionChange with a count of 1, which is the second log entry.
  explorer->select({mail});
  // Display opens an inspector. That raises NewInspector and then the item's Open event, in the
  // order the final log expects.
  mail->Display();
  EXPECT_EQ(app->Inspectors()->Count(), 1);
  EXPECT_EQ(app->ActiveInspector()->CurrentItem(), mail);

  // The Close handler copies this flag into cancel. The first Close is therefore refused, and the
  // second goes through once the flag is cleared.
  bool cancelClose = true;
  mail->Events().Close.connect([&](bool& cancel) { cancel = cancelClose; });
  app->ActiveInspector()->Close(ol::olDiscard);
  EXPECT_EQ(app->Inspectors()->Count(), 1) << "a handler cancelled the close";
  cancelClose = false;
  app->ActiveInspector()->Close(ol::olDiscard);
  EXPECT_EQ(app->Inspectors()->Count(), 0);
  explorer->Close();
  EXPECT_EQ(app->Explorers()->Count(), 0);

  // The expected log fixes the whole order: explorer creation, selection, inspector creation, item
  // Open, explorer close. The refused and accepted inspector closes add no entry, because no
  // handler logs them.
  EXPECT_EQ(log,
            (std::vector<std::string>{"NewExplorer Inbox", "SelectionChange 1",
                                      "NewInspector Plain text only", "Open", "ExplorerClose"}));
}

// A new mail's window is titled as the mail program titles it, in the profile's language;
// with a subject the subject leads.
TEST(MaildirSession, ANewMailWindowIsTitledByTheProfileLanguage) {
  TestStore store;
  // Each pass opens the same store with a different profile language. 1033 expects the English
  // untitled caption and 1031 the German one, while the subject form "Offer - Message" is the same
  // for both.
  for (const auto& [language, untitled] :
       {std::pair{1033, "Untitled Message"}, std::pair{1031, "Unbenannte Nachricht"}}) {
    auto app = store.open(language);
    auto mail = asMail(app->CreateItem(ol::olMailItem));
    mail->Display();
    EXPECT_EQ(app->ActiveInspector()->Caption(), untitled);
    mail->SetSubject("Offer");
    EXPECT_EQ(app->ActiveInspector()->Caption(), "Offer - Message");
    app->ActiveInspector()->Close(ol::olDiscard);
  }
}

TEST(MaildirSession, SendIsCancellableAndPutsTheMailIntoTheOutbox) {
  TestStore store;
  // The store's profile is copied so that the sender name and address can be set before the
  // session opens.
  Profile profile = store.profile();
  profile.userName = "Jane Doe";
  profile.address = "jane@example.org";
  auto app = std::make_shared<MaildirApplication>(Session::open(profile));
  auto mail = asMail(app->CreateItem(ol::olMailItem));
  mail->SetSubject("Angebot");
  mail->Recipients()->Add("Bob Baker <bob@example.com>");
  mail->Recipients()->Add("carol@example.com")->SetType(ol::olCC);
  // To shows a recipient's display name when one was given; CC shows the bare address of a
  // recipient added without one.
  EXPECT_EQ(mail->To(), "Bob Baker");
  EXPECT_EQ(mail->CC(), "carol@example.com");
  bool cancel = true;
  // While cancel is true the Send handler refuses the send, so the first Send stores nothing and
  // the EntryID stays empty.
  mail->Events().Send.connect([&](bool& c) { c = cancel; });
  mail->Send();
  EXPECT_EQ(mail->EntryID(), "");
  cancel = false;
  mail->Send();
  // The second Send places the mail in the Outbox. Exactly one item there confirms that the
  // cancelled Send left no copy.
  auto outbox = app->Session()->GetDefaultFolder(ol::olFolderOutbox);
  ASSERT_EQ(outbox->Items()->Count(), 1);
  auto sent = asMail(outbox->Items()->Item(1));
  EXPECT_EQ(sent->Subject(), "Angebot");
  EXPECT_EQ(sent->Recipients()->Count(), 2);
  // Recipients keep their order and their type, so the CC recipient added second is item 2.
  EXPECT_EQ(sent->Recipients()->Item(2)->Type(), ol::olCC);
  EXPECT_EQ(sent->SenderName(), "Jane Doe");
  EXPECT_EQ(sent->SenderEmailAddress(), "jane@example.org");
  // The sent copy carries the profile's sender and is not marked unread.
  EXPECT_FALSE(sent->UnRead());
}

TEST(MaildirSession, DeleteGoesToDeletedItemsThenForGood) {
  TestStore store;
  store.deliver(mimeFixture("plain.eml"), "1.M1.host:2,S");
  auto ns = store.open()->Session();
  auto inbox = ns->GetDefaultFolder(ol::olFolderInbox);
  // Deleting from the Inbox moves the mail to Deleted Items rather than dropping it.
  inbox->Items()->Item(1)->Delete();
  EXPECT_EQ(inbox->Items()->Count(), 0);
  auto deleted = ns->GetDefaultFolder(ol::olFolderDeletedItems);
  ASSERT_EQ(deleted->Items()->Count(), 1);
  // A Delete inside Deleted Items removes the item itself and leaves the folder empty.
  deleted->Items()->Item(1)->Delete();
  EXPECT_EQ(deleted->Items()->Count(), 0);
}

TEST(MaildirSession, UserPropertiesAreKeptInTheMessageAndRaisePropertyChange) {
  TestStore store;
  store.deliver(mimeFixture("plain.eml"), "1.M1.host:2,S");
  std::string id;
  {
    auto mail =
        asMail(store.open()->Session()->GetDefaultFolder(ol::olFolderInbox)->Items()->Item(1));
    std::vector<std::string> changes;
    // Each change raises PropertyChange with the property's name, and the last change here is the
    // To set.
    mail->Events().PropertyChange.connect([&](const std::string& p) { changes.push_back(p); });
    auto props = mail->UserProperties();
    props->Add("QuillboxCheck", ol::olText)->SetValue("New");
    props->Add("QuillboxRecipients", ol::olText)->SetValue("bob@example.com; Grüße");
    // SetTo takes a semicolon-separated list in which display names are optional. After the
    // reopen, To shows "Bob" for the first recipient and the bare address for the second.
    mail->SetTo("Bob <bob@example.com>; anna@example.org");
    EXPECT_EQ(changes.back(), "To");
    EXPECT_FALSE(mail->Saved());
    // Save writes the user properties into the message and provides the EntryID used below to find
    // it again.
    mail->Save();
    EXPECT_TRUE(mail->Saved());
    id = mail->EntryID();
  }
  auto mail = asMail(store.open()->Session()->GetItemFromID(id, ""));
  auto props = mail->UserProperties();
  ASSERT_EQ(props->Count(), 2);
  // The lower-case lookup shows that Find ignores case in names. A name that is absent yields an
  // empty pointer.
  EXPECT_EQ(props->Find("quillboxcheck")->Value(), "New");
  EXPECT_EQ(props->Find("QuillboxRecipients")->Value(), "bob@example.com; Grüße");
  EXPECT_FALSE(props->Find("QuillboxAction"));
  EXPECT_EQ(mail->To(), "Bob; anna@example.org");
  // Deleting a property removes it from the collection at once, leaving 1 of the 2.
  props->Find("QuillboxCheck")->Delete();
  EXPECT_EQ(props->Count(), 1);
}

TEST(MaildirSession, UserPropertyNamesFromTheMessageAreReadLeniently) {
  TestStore store;
  // Names are taken from the fixture as written, including one with a space and one starting with
  // an underscore, and are listed in the order the file gives them.
  store.deliver(readFile(testData("maildir/user-properties.eml")), "1.M1.host:2,S");
  auto mail = store.open()->Session()->GetDefaultFolder(ol::olFolderInbox)->Items()->Item(1);
  auto props = mail->UserProperties();
  ASSERT_EQ(props->Count(), 3);
  EXPECT_EQ(props->Item(2)->Name(), "_ZZ");
  EXPECT_EQ(props->Item(3)->Name(), "Quillbox Action");
  EXPECT_EQ(props->Find("Quillbox Action")->Value(), "Forward");
  EXPECT_EQ(props->Find("QuillboxCheck")->Value(), "New");
}

TEST(MaildirSession, ReplyAndForwardRaiseTheirEventsWithTheNewMail) {
  TestStore store;
  store.deliver(mimeFixture("alternative-two-attachments.eml"), "1.M1.host:2,S");
  auto mail =
      asMail(store.open()->Session()->GetDefaultFolder(ol::olFolderInbox)->Items()->Item(1));
  std::string replied;
  // The Reply handler receives the new reply before Reply returns, and its subject already has the
  // RE: prefix.
  mail->Events().Reply.connect([&](Ref<ol::OutlookItem> r, bool&) { replied = r->Subject(); });
  auto reply = mail->Reply();
  EXPECT_EQ(replied, "RE: Report and data");
  // The reply addresses the original sender by display name, carries no attachments and is
  // unsaved, so its EntryID is empty.
  EXPECT_EQ(reply->To(), "Anna Berger");
  EXPECT_EQ(reply->Attachments()->Count(), 0);
  EXPECT_EQ(reply->EntryID(), "");

  // A Forward handler that sets cancel makes Forward return an empty pointer.
  mail->Events().Forward.connect([](Ref<ol::OutlookItem>, bool& cancel) { cancel = true; });
  EXPECT_FALSE(mail->Forward());
}

TEST(MaildirSession, ForwardCarriesTheAttachments) {
  TestStore store;
  store.deliver(mimeFixture("alternative-two-attachments.eml"), "1.M1.host:2,S");
  auto mail =
      asMail(store.open()->Session()->GetDefaultFolder(ol::olFolderInbox)->Items()->Item(1));
  // Unlike a reply, a forward keeps both attachments in their order and prefixes the subject with
  // FW:.
  auto forward = mail->Forward();
  ASSERT_EQ(forward->Attachments()->Count(), 2);
  EXPECT_EQ(forward->Attachments()->Item(1)->FileName(), "report.pdf");
  EXPECT_EQ(forward->Subject(), "FW: Report and data");
}

TEST(MaildirSession, ACalendarInvitationIsAMeetingItem) {
  TestStore store;
  store.deliver(mimeFixture("calendar-request.eml"), "1.M1.host:2,S");
  store.deliver(mimeFixture("plain.eml"), "2.M2.host:2,S");
  auto items = store.open()->Session()->GetDefaultFolder(ol::olFolderInbox)->Items();
  // After this sort the calendar request comes first and the plain mail second.
  items->Sort("[ReceivedTime]", false);
  std::vector<int> classes;
  for (long i = 1; i <= items->Count(); ++i) classes.push_back(items->Item(i)->Class());
  EXPECT_EQ(classes, (std::vector<int>{ol::olMeetingRequest, ol::olMail}));
  // The invitation casts to MeetingItem and has the meeting-request message class.
  // GetAssociatedAppointment called with false returns no appointment.
  auto meeting = std::dynamic_pointer_cast<ol::MeetingItem>(items->Item(1));
  ASSERT_TRUE(meeting);
  EXPECT_EQ(meeting->MessageClass(), "IPM.Schedule.Meeting.Request");
  EXPECT_FALSE(meeting->GetAssociatedAppointment(false));
}

// One SaveAs format and a fragment that must appear in its output.
struct SaveAsCase {
  int type;
  std::string expected;
};

TEST(MaildirSession, SaveAsWritesEachFormat) {
  TestStore store;
  std::string original = mimeFixture("alternative-two-attachments.eml");
  store.deliver(original, "1.M1.host:2,S");
  auto mail =
      asMail(store.open()->Session()->GetDefaultFolder(ol::olFolderInbox)->Items()->Item(1));
  TempDir out;
  // Each format is recognised by one telltale fragment: the MIME multipart header for olMSG, a
  // tab-separated Subject line for TXT, the HTML body for HTML and the RTF header for RTF.
  for (const SaveAsCase& c : {SaveAsCase{ol::olMSG, "Content-Type: multipart/mixed"},
                              SaveAsCase{ol::olTXT, "Subject:\tReport and data"},
                              SaveAsCase{ol::olHTML, "<p>Please find the <b>report</b>"},
                              SaveAsCase{ol::olRTF, "{\\rtf1"}}) {
    std::string path = (out / ("mail" + std::to_string(c.type))).string();
    mail->SaveAs(path, c.type);
    EXPECT_NE(readFile(path).find(c.expected), std::string::npos) << c.type;
  }
  // The olMSG output is byte-for-byte the delivered message.
  EXPECT_EQ(readFile(out / ("mail" + std::to_string(ol::olMSG))), original);
}

// Saving over an earlier copy on a full disk says that the disk is full and keeps the copy.
TEST(MaildirSession, SaveAsOnAFullDiskKeepsTheEarlierFile) {
  TestStore store;
  store.deliver(mimeFixture("alternative-two-attachments.eml"), "1.M1.host:2,S");
  auto mail =
      asMail(store.open()->Session()->GetDefaultFolder(ol::olFolderInbox)->Items()->Item(1));
  TempDir out;
  // A small tmpfs mounted under the temporary folder lets the test fill a disk. Mounting needs
  // root, and without it the test is skipped.
  qb::test::SmallTmpfs disk(out / "disk");
  if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
  for (int type : {ol::olMSG, ol::olTXT, ol::olHTML, ol::olRTF}) {
    SCOPED_TRACE(type);
    const std::string path = (out / "disk" / ("mail" + std::to_string(type))).string();
    // An earlier copy is written under each format's file name before the disk is filled.
    writeFile(path, "the earlier copy");
  }
  disk.fill();
  for (int type : {ol::olMSG, ol::olTXT, ol::olHTML, ol::olRTF}) {
    SCOPED_TRACE(type);
    const std::string path = (out / "disk" / ("mail" + std::to_string(type))).string();
    try {
      // Each SaveAs must throw a PlatformError with ErrDiskFull and "Disk full" in its message.
      // Reaching the next line means the save succeeded, which is a failure.
      mail->SaveAs(path, type);
      ADD_FAILURE() << "saved on a full disk";
    } catch (const PlatformError& e) {
      EXPECT_EQ(e.number(), ErrDiskFull) << e.what();
      EXPECT_NE(std::string(e.what()).find("Disk full"), std::string::npos) << e.what();
    }
    // Whether or not SaveAs threw, the earlier copy must still hold its old content.
    EXPECT_EQ(readFile(path), "the earlier copy");
  }
}

}  // namespace
}  // namespace qb::maildir::test
