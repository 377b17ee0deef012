/*
 * Drives the vCard import end to end. Each import writes one mail with a vCard attachment into the
 * Inbox store and hands that attachment to SaveVcard. The fake shell's open handler stands in for
 * the host, showing .vcf files as contact windows through OpenVcard. The fixture switches saving
 * on in the English receive section and keeps the contacts folder, whose item subjects each test
 * compares after an import. The saving check box and the replace option decide whether a card
 * becomes a contact and whether it overwrites one with the same address.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/ItemTests.h"
#include "linux/maildir/MaildirContactItem.h"
#include "settings/RecipientSettings.h"
#include "support/AddinEnvironment.h"
#include "support/TestMail.h"

namespace qb::test {
namespace {

namespace fs = std::filesystem;

// The card holds the name twice, once marked quoted-printable and once plain; the tests reuse one
// address to meet an existing contact.
TestMail cardMail(const std::string& name, const std::string& email) {
  const std::string card =
      "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1:x\r\nFN;ENCODING=QUOTED-PRINTABLE:" +
      name + "\r\nFN:" + name + "\r\nEMAIL;PREF;INTERNET:" + email + "\r\nEND:VCARD";
  return {
      .from = "anna@example.org",
      .to = "bob@example.com",
      .subject = "Card",
      .text = "My card",
      .charset = "",
      .attachments = {{.name = "card.vcf", .bytes = card, .type = "text/x-vcard", .encoding = ""}},
      .boundary = "b"};
}

// Attached vCards become contacts: the host shows an opened card as a contact window, the
// add-in saves it into the contacts folder.
class VcardImport : public ::testing::Test {
 protected:
  void SetUp() override {
    env.attach();
    // Opening any other kind of file through the shell shows no window.
    env.shell.onOpen = [this](const std::string& path) {
      if (fs::path(path).extension() == ".vcf") maildir::OpenVcard(env.session(), path);
    };
    section = settings::RecipientSection(settings::DefaultEntryName("English"), "ReceiveSettings");
    env.ctx().settings.setBool(section, "ReceiveOptionsCheckBoxSaveVcardsFolder", true);
    contacts = env.application->Session()->GetDefaultFolder(ol::olFolderContacts);
  }
  void import(const std::string& name, const std::string& email) {
    // The counter keeps each message file name apart across imports in one test process.
    static int n = 0;
    // Clearing cur/ first makes Item(1) below the mail just written and no earlier one.
    fs::remove_all(env.storeRoot() / "cur");  // the Inbox holds only the mail of this import
    fs::create_directories(env.storeRoot() / "cur");
    writeFile(env.storeRoot() / "cur" / ("c" + std::to_string(++n) + ".host:2,S"),
              cardMail(name, email));
    Ref<ol::Items> inbox = env.application->Session()->GetDefaultFolder(ol::olFolderInbox)->Items();
    Ref<ol::OutlookItem> mail = inbox->Item(1);
    SaveVcard(env.ctx(), settings::DefaultEntryName("English"), "Test",
              mail->Attachments()->Item(1));
  }
  std::vector<std::string> contactNames() {
    std::vector<std::string> names;
    Ref<ol::Items> items = contacts->Items();
    // Items are counted from 1, so the loop runs from 1 to Count() inclusive.
    for (long i = 1; i <= items->Count(); ++i) names.push_back(items->Item(i)->Subject());
    return names;
  }

  AddinEnvironment env;
  std::string section;
  Ref<ol::Folder> contacts;
};

TEST_F(VcardImport, SavesTheCardAsAContactAndKeepsAnExistingOne) {
  import("Jan Weber", "jan@example.org");
  ASSERT_EQ(contactNames(), (std::vector<std::string>{"Jan Weber"}));
  Ref<ol::OutlookItem> saved = contacts->Items()->Item(1);
  EXPECT_EQ(saved->Class(), ol::olContact);
  EXPECT_EQ(std::dynamic_pointer_cast<ol::ContactItem>(saved)->Email1Address(), "jan@example.org");
  // The contact window opened for the card is closed again and its temporary copy of the card is
  // removed.
  EXPECT_EQ(env.application->Inspectors()->Count(), 0) << "the window was closed";
  EXPECT_FALSE(fs::exists(env.dir / "~tmp" / "~tmp.vcf"));

  import("Jan Weber (new)", "jan@example.org");  // same address, "DontReplace"
  EXPECT_EQ(contactNames(), (std::vector<std::string>{"Jan Weber"}));

  // Only with Replace does the second card with the same address take the place of the first.
  env.ctx().settings.set(section, "ReceiveOptionsOptionButtonSaveVcardsFolder", "Replace");
  import("Jan Weber (new)", "jan@example.org");
  EXPECT_EQ(contactNames(), (std::vector<std::string>{"Jan Weber (new)"}));
}

TEST_F(VcardImport, NothingHappensWhenSwitchedOffOrNoWindowAppears) {
  env.ctx().settings.setBool(section, "ReceiveOptionsCheckBoxSaveVcardsFolder", false);
  import("Off", "off@example.org");
  // Switched off, the attachment never reaches the shell.
  EXPECT_TRUE(env.shell.opened.empty());

  env.ctx().settings.setBool(section, "ReceiveOptionsCheckBoxSaveVcardsFolder", true);
  // The shell still records the open, but without a window no contact is saved.
  env.shell.onOpen = nullptr;  // the host shows no window
  import("Lost", "lost@example.org");
  EXPECT_EQ(env.shell.opened.size(), 1u);
  EXPECT_TRUE(contactNames().empty());
}

}  // namespace
}  // namespace qb::test
