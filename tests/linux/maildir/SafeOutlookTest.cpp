/*
 * Tests MaildirSafeComponents, which creates RDO sessions, secure mail items, the current user and
 * a security manager over a Maildir store session. Each test opens a TestStore, gets an
 * application from it and builds the components from its session. An RDO session needs
 * SetMAPIOBJECT or Logon before it lists stores.
 */
#include "linux/maildir/SafeOutlookImpl.h"

#include <gtest/gtest.h>

#include "MaildirTestStore.h"
#include "host/platform/Error.h"

namespace qb::maildir::test {
namespace {

namespace fs = std::filesystem;

TEST(SafeOutlook, ReadsSenderAttachmentsAndBodyFormatOfAStoredMail) {
  TestStore store;
  // The flags suffix delivers the mail as already seen, in cur; the deletion check below relies on
  // that.
  store.deliver(mimeFixture("html-cid.eml"), "1.M1.host:2,S");
  auto app = store.open();
  MaildirSafeComponents components(app->session());
  auto rdo = components.CreateRDOSession();
  // Attaches the RDO session to the already open session instead of calling Logon.
  rdo->SetMAPIOBJECT(app->Session()->MAPIOBJECT());
  EXPECT_EQ(rdo->ProfileName(), "Test");

  auto mail = std::dynamic_pointer_cast<ol::MailItem>(
      app->Session()->GetDefaultFolder(ol::olFolderInbox)->Items()->Item(1));
  // The entry ID taken from the Outlook object model item resolves to the same mail in RDO.
  auto message = rdo->GetMessageFromID(mail->EntryID(), "");
  EXPECT_EQ(message->MessageClass(), "IPM.Note");
  ASSERT_EQ(message->Attachments()->Count(), 1);
  auto picture = message->Attachments()->Item(1);
  EXPECT_GT(picture->FileSize(), 0);
  // The inline picture of this fixture keeps its content ID.
  EXPECT_FALSE(picture->Fields(safe::PR_ATTACH_CONTENT_ID).empty());

  auto secure = components.CreateSecureMail();
  secure->SetItem(mail);
  EXPECT_EQ(secure->Fields(safe::PR_SENDER_ADDRTYPE), "SMTP");
  EXPECT_EQ(secure->Sender()->Address(), mail->SenderEmailAddress());
  EXPECT_EQ(secure->BodyFormat(), ol::olFormatHTML);

  message->Delete();
  // Deleting through RDO removes the mail's file from the disk.
  EXPECT_TRUE(store.files().empty());
  EXPECT_TRUE(fs::is_empty(store.root() / "cur"));
}

TEST(SafeOutlook, StoresFoldersAndRights) {
  TestStore store;
  auto app = store.open();
  MaildirSafeComponents components(app->session());
  auto rdo = components.CreateRDOSession();
  // Listing stores before Logon throws.
  EXPECT_THROW(rdo->Stores(), PlatformError) << "not logged on yet";
  rdo->Logon("", "", false, false, 0);
  ASSERT_EQ(rdo->Stores()->Count(), 1);
  auto entry = rdo->Stores()->Item(1);
  EXPECT_TRUE(entry->Default());
  EXPECT_EQ(entry->PstPath(), store.root().string());
  EXPECT_EQ(entry->EntryID(), app->Session()->GetDefaultFolder(ol::olFolderInbox)->StoreID());
  EXPECT_FALSE(rdo->FindExchangePublicFoldersStore());

  app->Session()->GetDefaultFolder(ol::olFolderInbox)->Folders()->Add("Kunden", 0);
  // The folder path starts with the store name; the resulting entry ID is the Maildir++ directory
  // name checked below.
  auto folder = rdo->GetFolderFromPath("\\\\Personal Folders\\Inbox\\Kunden");
  EXPECT_EQ(folder->EntryID(), ".INBOX.Kunden");
  EXPECT_EQ(folder->ACL()->Count(), 0);
  EXPECT_THROW(rdo->GetFolderFromPath("\\\\Personal Folders\\Nowhere"), PlatformError);
  // With no picker window given, the call returns nothing, as if the user had cancelled.
  EXPECT_FALSE(rdo->PickFolder(nullptr)) << "no picker: as cancelled";
  folder->Delete();
  EXPECT_FALSE(fs::exists(store.root() / ".INBOX.Kunden"));

  EXPECT_EQ(components.CreateSecureCurrentUser()->Name(), "Unknown");
  auto security = components.CreateSecurityManager();
  security->SetDisableOOMWarnings(true);
  EXPECT_TRUE(security->DisableOOMWarnings());
}

TEST(SafeOutlook, ANewMailIsSavedBeforeItIsRead) {
  TestStore store;
  auto app = store.open();
  MaildirSafeComponents components(app->session());
  auto mail = std::dynamic_pointer_cast<ol::MailItem>(app->CreateItem(ol::olMailItem));
  mail->SetSubject("Entwurf");
  // Handing an unsaved mail to a secure item saves it first, which gives it an entry ID.
  components.CreateSecureMail()->SetItem(mail);
  EXPECT_NE(mail->EntryID(), "");
}

}  // namespace
}  // namespace qb::maildir::test
