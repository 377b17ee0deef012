/*
 * Tests the engine's item helpers against an attached add-in environment whose store is a Maildir
 * folder tree. Messages are written straight into the Inbox's cur folder and taken back as host
 * items, then each helper is checked on them: message class, signing and sensitivity, embedded
 * against real attachments, sizes and body formats, rich-text conversion, file digests, folder and
 * item lookup, destruction and template marks. Tests without the fixture check pure functions
 * (extension lists, sorting, vCard decoding) over tables of cases.
 */
#include "engine/ItemTests.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <stdexcept>

#include "forms/MessageBox.h"
#include "linux/maildir/MimeMessage.h"
#include "support/AddinEnvironment.h"
#include "support/TestMail.h"

namespace qb::test {
namespace {

namespace fs = std::filesystem;

// A one-part plain-text mail; its subject "Plain" is the text the class test searches for when it
// removes the stored file.
const TestMail kPlain{.from = "Anna Berger <anna@example.org>",
                      .to = "bob@example.com",
                      .subject = "Plain",
                      .text = "Hello",
                      .charset = "us-ascii"};

// The same picture as in an HTML mail, with its Content-ID, but under a plain-text body that
// names the id: only an HTML body embeds it.
const TestMail kPlainWithPicture{.from = "anna@example.org",
                                 .to = "bob@example.com",
                                 .subject = "Picture",
                                 .text = "See cid:logo@example.org",
                                 .charset = "",
                                 .attachments = {{.name = "logo.png",
                                                  .bytes = "\x89PNG\r\n\x1a\n",
                                                  .type = "image/png",
                                                  .disposition = "",
                                                  .contentId = "logo@example.org"}},
                                 .boundary = "b"};

// An attached message without a message file name (an embedded item), the info file and a
// message attached as "notes.eml".
const TestMail kEmbeddedItems{
    .from = "anna@example.org",
    .to = "bob@example.com",
    .subject = "Items",
    .text = "Body",
    .charset = "",
    .attachments =
        {{.name = "Meeting",
          .bytes = "From: c@example.org\r\nSubject: Meeting\r\n\r\nInner",
          .type = "message/rfc822",
          .encoding = "",
          .nameInType = false},
         {.name = "Quillbox.txt", .bytes = "record", .type = "text/plain", .encoding = ""},
         {.name = "notes.eml",
          .bytes = "From: c@example.org\r\nSubject: Notes\r\n\r\nInner",
          .type = "message/rfc822",
          .encoding = "",
          .nameInType = false}},
    .boundary = "b"};

// Each test gets a fresh environment; deliveries are numbered per test so every stored file name
// is new.
class ItemTests : public ::testing::Test {
 protected:
  // Attaching comes first because deliver reaches the store through env.application.
  void SetUp() override { env.attach(); }

  // Delivers a message into the Inbox and returns it as the host shows it.
  Ref<ol::OutlookItem> deliver(const std::string& bytes) {
    Ref<ol::Items> items = env.application->Session()->GetDefaultFolder(ol::olFolderInbox)->Items();
    // The new item is found by comparing EntryIDs before and after, so two deliveries with the
    // same subject still each return their own item.
    std::set<std::string> before;
    for (long i = 1; i <= items->Count(); ++i) before.insert(items->Item(i)->EntryID());
    // count_ is increased before use, giving m1, m2 and so on; the ":2,S" suffix is the Maildir
    // info part that flags the message as seen.
    writeFile(env.storeRoot() / "cur" / ("m" + std::to_string(++count_) + ".host:2,S"), bytes);
    // The Items collection is asked for again after the write so that the listing includes the new
    // file.
    items = env.application->Session()->GetDefaultFolder(ol::olFolderInbox)->Items();
    for (long i = 1; i <= items->Count(); ++i) {
      if (!before.count(items->Item(i)->EntryID())) return items->Item(i);
    }
    // Reached only when no EntryID is new, that is, when the host did not list the written file.
    throw std::runtime_error("the delivered message is not in the Inbox");
  }
  // Host attachment collections count from 1, so index 1 is the first attachment.
  Ref<ol::Attachment> attachment(const Ref<ol::OutlookItem>& mail, long index) {
    return mail->Attachments()->Item(index);
  }

  AddinEnvironment env;
  int count_ = 0;
};

// Covers both the readable case and the case where the stored file vanished under the host.
TEST_F(ItemTests, MessageClassDecidesSignedAndSensitive) {
  auto plain = deliver(kPlain);
  auto signed_ = deliver(readFile(testData("mime/smime-signed.eml")));
  EXPECT_EQ(GetMessageClass(env.ctx(), plain), "IPM.Note");
  EXPECT_FALSE(IsSignedMail(env.ctx(), plain));
  EXPECT_FALSE(SensitivityMail(env.ctx(), plain, false));
  EXPECT_TRUE(IsSignedMail(env.ctx(), signed_));

  // The stored message goes behind the host's back: its class can no longer be read.
  for (const auto& file : fs::directory_iterator(env.storeRoot() / "cur")) {
    if (readFile(file.path()).find("Subject: Plain") != std::string::npos) fs::remove(file.path());
  }
  // Once the file is gone the class reads as empty, and both helpers below then answer true for
  // the item rather than false.
  EXPECT_EQ(GetMessageClass(env.ctx(), plain), "");
  EXPECT_TRUE(IsSignedMail(env.ctx(), plain));
  EXPECT_TRUE(SensitivityMail(env.ctx(), plain, false));
}

// The last argument decides whether the user is asked; without asking, a personal mail is always
// reported as one to skip.
TEST_F(ItemTests, PersonalMailIsSkippedAskedOrProcessedByTheOption) {
  TestMail personal = kPlain;
  personal.headers = "Sensitivity: Personal\r\n";
  auto mail = deliver(personal);
  EXPECT_TRUE(SensitivityMail(env.ctx(), mail, false));

  // Answering No keeps the mail skipped (true); answering Yes on the next call lets it be
  // processed (false).
  env.ui.answerMsgBox(forms::vbNo, "This e-mail was recognized as personal.");
  EXPECT_TRUE(SensitivityMail(env.ctx(), mail, true));
  env.ui.answerMsgBox(forms::vbYes, "Would you really like to process it?");
  EXPECT_FALSE(SensitivityMail(env.ctx(), mail, true));
  // The question offers Yes and No, with the second button, No, as the default.
  EXPECT_NE(env.ui.transcript().back().buttons.find("YesNo"), std::string::npos);
  EXPECT_EQ(env.ui.transcript().back().defaultButton, 2);

  // With the sensitivity option on, the personal mail is processed without any question, so verify
  // finds no extra dialog.
  env.ctx().settings.setBool("Options", "OptionsCheckBoxSensitivity", true);
  EXPECT_FALSE(SensitivityMail(env.ctx(), mail, true));
  env.ui.verify();
}

TEST_F(ItemTests, EmbeddedPicturesItemsAndRealAttachments) {
  auto html = deliver(readFile(testData("mime/html-cid.eml")));
  auto plain = deliver(kPlainWithPicture);
  auto items = deliver(kEmbeddedItems);
  auto forwarded = deliver(readFile(testData("mime/attached-message.eml")));
  AddinContext& ctx = env.ctx();

  // One row per attachment: what IsEmbedded and IsRealAttachment should each say, with the label
  // printed on failure.
  struct Case {
    Ref<ol::OutlookItem> mail;
    long index;
    bool embedded, real;
    const char* what;
  } cases[] = {
      {html, 1, true, false, "cid picture of an HTML body"},
      {plain, 1, false, true, "same picture under a plain-text body"},
      {items, 1, true, false, "embedded item without a message file name"},
      {items, 2, false, false, "the info file"},
      {items, 3, false, true, "attached notes.eml"},
      {forwarded, 1, false, true, "forwarded message"},
  };
  // The info file is the one row where both helpers answer false: it is neither embedded nor a
  // real attachment.
  for (const Case& c : cases) {
    EXPECT_EQ(IsEmbedded(ctx, c.mail, attachment(c.mail, c.index)), c.embedded) << c.what;
    EXPECT_EQ(IsRealAttachment(ctx, c.mail, attachment(c.mail, c.index)), c.real) << c.what;
  }
}

TEST_F(ItemTests, SizesAndBodyFormatsComeFromTheStore) {
  auto html = deliver(readFile(testData("mime/html-cid.eml")));
  auto plain = deliver(kPlain);
  // The helper's size must agree with the host's own Size for the same attachment and be above
  // zero.
  EXPECT_EQ(GetAttachmentSize(env.ctx(), attachment(html, 1)), attachment(html, 1)->Size());
  EXPECT_GT(GetAttachmentSize(env.ctx(), attachment(html, 1)), 0);
  EXPECT_EQ(GetBodyFormat(env.ctx(), html), ol::olFormatHTML);
  EXPECT_EQ(GetBodyFormat(env.ctx(), plain), ol::olFormatPlain);

  // A new mail is saved first so that the store knows it.
  auto draft = env.application->CreateItem(ol::olMailItem);
  draft->SetSubject("Draft");
  // Asking an unsaved draft for its format saves it, which is why it has an EntryID afterwards.
  EXPECT_EQ(GetBodyFormat(env.ctx(), draft), ol::olFormatPlain);
  EXPECT_FALSE(draft->EntryID().empty());
}

// The stored file of the one message in the Inbox whose subject is given.
std::string storedMessage(const fs::path& root, const std::string& subject) {
  // Stays empty when no stored file carries the subject, so callers then compare against "".
  std::string found;
  for (const auto& file : fs::directory_iterator(root / "cur")) {
    std::string bytes = readFile(file.path());
    // A substring match: a subject that merely starts with the given one would match as well.
    if (bytes.find("Subject: " + subject) == std::string::npos) continue;
    // A second match fails the test; the last match found is still returned.
    EXPECT_TRUE(found.empty()) << "the message is stored twice";
    found = bytes;
  }
  return found;
}

TEST_F(ItemTests, RichTextBecomesHtmlWhenTheOptionAsks) {
  const std::string original = readFile(testData("mime/rich-text.eml"));
  auto mail = deliver(original);
  ASSERT_EQ(GetBodyFormat(env.ctx(), mail), ol::olFormatRichText);
  auto asMail = std::dynamic_pointer_cast<ol::MailItem>(mail);
  // rfind with position 0 only looks at the start, so this checks that the body begins with the
  // RTF header.
  EXPECT_EQ(asMail->RTFBody().rfind("{\\rtf1", 0), 0u);

  // With the option off, CheckRTF must leave the stored bytes exactly as delivered.
  CheckRTF(env.ctx(), mail);  // the option is off by default
  EXPECT_EQ(storedMessage(env.storeRoot(), "Angebot als RTF"), original);

  env.ctx().settings.setBool("Settings", "CheckBoxRTF2HTML", true);
  CheckRTF(env.ctx(), mail);
  // With the option on, the stored message is rewritten: an HTML body, no RTF part, the words kept
  // in the text body and one attachment.
  auto stored = maildir::MimeMessage::parseBytes(storedMessage(env.storeRoot(), "Angebot als RTF"));
  EXPECT_EQ(stored.bodyFormat(), ol::olFormatHTML);
  EXPECT_FALSE(stored.rtfBody());
  EXPECT_NE(stored.htmlBody().value_or("").find("<b>Angebot</b>"), std::string::npos);
  std::string text = stored.textBody().value_or("");
  EXPECT_NE(text.find("anbei unser Angebot für die Wartung."), std::string::npos) << text;
  EXPECT_NE(text.find("Mit freundlichen Grüßen"), std::string::npos) << text;
  ASSERT_EQ(stored.attachments().size(), 1u);
  EXPECT_EQ(stored.attachments()[0].fileName, "Angebot.pdf");
  // The PDF part runs from its Content-Type header to the end of the original file and must
  // reappear unchanged in the rewritten message.
  std::string pdfPart = original.substr(original.find("Content-Type: application/pdf"));
  EXPECT_NE(storedMessage(env.storeRoot(), "Angebot als RTF").find(pdfPart), std::string::npos)
      << "the attachment keeps its bytes";
  // The host sees the new format too, not just the stored file.
  EXPECT_EQ(GetBodyFormat(env.ctx(), mail), ol::olFormatHTML);
}

// The host converts the other way too: a rich-text mail made plain keeps its words.
TEST_F(ItemTests, RichTextBecomesPlainTextOnTheHost) {
  auto mail =
      std::dynamic_pointer_cast<ol::MailItem>(deliver(readFile(testData("mime/rich-text.eml"))));
  // Changing the format and saving on the host side alone is enough to rewrite the stored message
  // as plain text.
  mail->SetBodyFormat(ol::olFormatPlain);
  mail->Save();
  auto stored = maildir::MimeMessage::parseBytes(storedMessage(env.storeRoot(), "Angebot als RTF"));
  EXPECT_EQ(stored.bodyFormat(), ol::olFormatPlain);
  EXPECT_FALSE(stored.rtfBody());
  EXPECT_NE(stored.textBody().value_or("").find("Carla Weiß"), std::string::npos);
  EXPECT_EQ(stored.attachments().size(), 1u);
}

TEST_F(ItemTests, RichTextStaysWhenItCannotBeConverted) {
  const std::string original = readFile(testData("mime/rich-text.eml"));
  auto mail = deliver(original);
  env.ctx().settings.setBool("Settings", "CheckBoxRTF2HTML", true);
  // PATH points at a folder that holds no programs, so any converter looked up through PATH cannot
  // be found for the length of this scope.
  ScopedEnv path("PATH", (env.dir / "no-programs").string());
  // The failed conversion leaves the stored message byte for byte as delivered, and the format
  // stays rich text.
  CheckRTF(env.ctx(), mail);
  EXPECT_EQ(storedMessage(env.storeRoot(), "Angebot als RTF"), original);
  EXPECT_EQ(GetBodyFormat(env.ctx(), mail), ol::olFormatRichText);
}

TEST_F(ItemTests, DigestOfFiles) {
  // A missing file and a folder both give an empty digest rather than an error.
  EXPECT_EQ(GetHashFromFile(env.ctx(), (env.dir / "missing.txt").string()), "");
  EXPECT_EQ(GetHashFromFile(env.ctx(), env.dir.path().string()), "") << "a folder";
  // md5sum tests/data/mime/plain.eml
  EXPECT_EQ(GetHashFromFile(env.ctx(), testData("mime/plain.eml")),
            "4F2EC886C060805AF2C8409B43AFB652");
}

// The list entry is compared case-insensitively but as a whole: a leading space or a shorter
// prefix does not match, an empty list matches nothing, and an empty extension matches an empty
// entry.
TEST(DoNotProcess, ComparesWholeLowerCaseEntries) {
  struct Case {
    const char* ext;
    std::vector<std::string> list;
    bool expected;
  } cases[] = {
      {"exe", {"EXE"}, true}, {"exe", {" exe"}, false}, {"exe", {"pdf", "exe"}, true},
      {"exe", {"ex"}, false}, {"exe", {}, false},       {"", {""}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DoNotProcess(c.ext, c.list), c.expected) << c.ext << " in " << c.list.size();
  }
}

TEST(SortArray, IgnoresCaseAndOnlyTheFirst501Take) {
  std::vector<std::string> list = {"b", "A", "c"};
  SortArray(list);
  EXPECT_EQ(list, (std::vector<std::string>{"A", "b", "c"}));

  std::vector<std::string> many;
  // Even i gives "m", so the 501 entries hold 251 "m" at the even positions and 250 "z" at the odd
  // ones; sorted, indexes 0 to 250 hold "m" and 251 to 500 hold "z".
  for (int i = 0; i < 501; ++i) many.push_back(i % 2 ? "z" : "m");
  // The "a" is the 502nd entry; since only the first 501 are sorted, it stays last instead of
  // moving to the front.
  many.push_back("a");  // position 502 stays where it is
  SortArray(many);
  EXPECT_EQ(many.front(), "m");
  EXPECT_EQ(many[500], "z");
  EXPECT_EQ(many.back(), "a");
}

TEST(VCard, DecodesGermanLettersAndQuotedPrintable) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"M\xC3\x83\xC2\xBCller", "Müller"},
      {"\xC3\x83\xE2\x80\x9E\xC3\x83\xC5\x93\xC3\x83\xE2\x80\x93\xC3\x83\xC5\xB8", "ÄÜÖß"},
      {"Gr=F6=DFe=20=22x=22", "Größe \"x\""},
      {"=C4=DC=D6=E4=FC =25=5B=5D=7B=7D=A7", "ÄÜÖäü %[]{}§"},
      {"a=0D=0A=b=0D=0Ac", "a\r\nb\r\nc"},
      {"=41", "=41"},
  };
  // "=41" comes out unchanged, so DecodeVCF does not turn every =XX pair into a character.
  for (const Case& c : cases) EXPECT_EQ(DecodeVCF(c.in), c.out) << c.in;
}

TEST(VCard, NameIsTheFirstFullNameLine) {
  TempDir dir;
  writeFile(dir / "a.vcf",
            "BEGIN:VCARD\r\nVERSION:2.1\r\nN:M=FCller;J=FCrgen\r\nFN:J=FCrgen M=FCller\r\n"
            "FN:Second\r\nEND:VCARD\r\n");
  writeFile(dir / "b.vcf", "BEGIN:VCARD\r\nN:Nobody\r\nEND:VCARD\r\n");
  // The first FN line wins over the second and is decoded from quoted-printable; the N line is not
  // used.
  EXPECT_EQ(GetVcardName((dir / "a.vcf").string()), "Jürgen Müller");
  // A card without an FN line and a file that does not exist both give an empty name.
  EXPECT_EQ(GetVcardName((dir / "b.vcf").string()), "");
  EXPECT_EQ(GetVcardName((dir / "missing.vcf").string()), "");
}

TEST_F(ItemTests, FolderPathsCreateMissingLevels) {
  AddinContext& ctx = env.ctx();
  Ref<ol::Folder> inbox = env.application->Session()->GetDefaultFolder(ol::olFolderInbox);
  std::string path = inbox->FolderPath() + "\\Kunden\\2026";
  // Neither Kunden nor 2026 exists under the Inbox beforehand; the lookup creates both levels.
  Ref<ol::Folder> folder = GetFolderFromFolderPath(ctx, path);
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->FolderPath(), path);
  // The second lookup of the same path returns the folder created by the first one rather than a
  // new one.
  EXPECT_EQ(GetFolderFromFolderPath(ctx, path)->EntryID(), folder->EntryID()) << "found again";
  EXPECT_FALSE(GetFolderFromFolderPath(ctx, "\\\\No such store\\Inbox"));

  EXPECT_EQ(GetOutlookFolder(ctx, folder->EntryID(), folder->StoreID())->FolderPath(), path);
  // An unknown store id still finds the folder by its EntryID alone.
  EXPECT_EQ(GetOutlookFolder(ctx, folder->EntryID(), "unknown store")->FolderPath(), path);
  EXPECT_FALSE(GetOutlookFolder(ctx, "no such folder", ""));
}

TEST_F(ItemTests, ItemsAreFoundAndDestroyedPastDeletedItems) {
  AddinContext& ctx = env.ctx();
  auto mail = deliver(kPlain);
  std::string id = mail->EntryID();
  // As with folders, the item is found by its EntryID even though the store id is wrong.
  EXPECT_EQ(GetItem(ctx, id, "unknown store")->Subject(), "Plain");
  EXPECT_FALSE(GetItem(ctx, "no such item", ""));

  // DestroyItem clears the caller's Ref, so the handle is empty afterwards.
  EXPECT_TRUE(DestroyItem(ctx, mail));
  EXPECT_FALSE(mail);
  EXPECT_FALSE(GetItem(ctx, id, ""));
  // The item is removed past Deleted Items, which stays empty.
  EXPECT_EQ(
      env.application->Session()->GetDefaultFolder(ol::olFolderDeletedItems)->Items()->Count(), 0);

  // A new item without subject is saved as "~Tmp" first, then destroyed.
  auto draft = env.application->CreateItem(ol::olMailItem);
  // The draft is removed as well, leaving Drafts empty.
  EXPECT_TRUE(DestroyItem(ctx, draft));
  EXPECT_EQ(env.application->Session()->GetDefaultFolder(ol::olFolderDrafts)->Items()->Count(), 0);

  Ref<ol::OutlookItem> none;
  // An empty handle is refused with false.
  EXPECT_FALSE(DestroyItem(ctx, none));
}

TEST_F(ItemTests, TemplatesAreMarkedUnderTheVendorKey) {
  EXPECT_FALSE(IsTemplate(env.ctx(), "abc"));
  // A template is marked by the value "True" under its id in the Temp section of the shared
  // application key.
  env.ctx().settings.setIn(settings::kAppShared, "Temp", "abc", "True");
  EXPECT_TRUE(IsTemplate(env.ctx(), "abc"));
  EXPECT_FALSE(IsTemplate(env.ctx(), ""));
}

}  // namespace
}  // namespace qb::test
