/*
 * Exercises MimeMessage's attachment handling directly, on fixture files and on hand-built
 * messages. The tests check which parts count as attachments, how names, types and sizes are read,
 * and how saving writes the decoded bytes by renaming a new file over the target. They also check
 * how removing or adding a part rewrites the message. Each edit test serialises the changed
 * message and compares it with the original bytes minus the touched part, as cut by withoutPart,
 * so any change outside that part fails; the output is then parsed again to confirm the attachment
 * list. Failures are checked by their platform error numbers through errorNumber.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "host/platform/Error.h"
#include "linux/maildir/MimeMessage.h"
#include "linux/maildir/MimeTestSupport.h"
#include "support/ErrorNumber.h"
#include "support/TempDir.h"
#include "support/TestMail.h"

namespace qb::maildir {
namespace {

using test::errorNumber;
using test::readFile;
using test::TempDir;
using test::testData;
using test::TestMail;
using test::writeFile;

using test::fixture;
using test::serialise;

// The original bytes without one MIME part: from the delimiter line that opens it up to the
// next delimiter line.
std::string withoutPart(const std::string& text, const std::string& opening,
                        const std::string& delimiter) {
  // The removed part is found by its opening delimiter line and first header. If that text is
  // missing, a test failure is recorded and the text comes back unchanged.
  auto start = text.find(opening);
  EXPECT_NE(start, std::string::npos) << opening;
  if (start == std::string::npos) return text;
  // The search for the end starts past the opening, so it finds the next delimiter rather than the
  // one just matched. The cut keeps that next delimiter: removing the first of two parts leaves
  // the second part's delimiter line in place.
  auto end = text.find(delimiter, start + opening.size());
  EXPECT_NE(end, std::string::npos) << delimiter;
  return text.substr(0, start) + text.substr(end);
}

// True for any line feed without a carriage return before it, including one at position 0.
bool hasBareLf(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return true;
  }
  return false;
}

std::vector<std::string> fileNames(const MimeMessage& message) {
  std::vector<std::string> names;
  // Attachment file names in attachment order, which is the form the tests compare.
  for (const auto& a : message.attachments()) names.push_back(a.fileName);
  return names;
}

TEST(MimeAttachments, FileNamesAreDecoded) {
  struct Row {
    const char* file;
    std::vector<std::string> names;
  };
  // RFC 2231 and RFC 2047 encoded names must come out decoded. An inline cid image, a TNEF file
  // and an attached message each count as an attachment, while the signed, encrypted, calendar and
  // plain fixtures list none.
  const Row rows[] = {
      {"filenames-rfc2231.eml", {"Prüfbericht März.pdf", "Grüße an Ärzte.txt"}},
      {"filenames-rfc2047.eml", {"Angebot Übersicht.docx", "Straße.jpg"}},
      {"alternative-two-attachments.eml", {"report.pdf", "data.csv"}},
      {"html-cid.eml", {"logo.png"}},
      {"tnef.eml", {"winmail.dat"}},
      {"attached-message.eml", {"Meeting notes.eml"}},
      {"smime-signed.eml", {}},
      {"smime-encrypted.eml", {}},
      {"calendar-request.eml", {}},
      {"plain.eml", {}},
      {"crlf.eml", {"notes.txt", "data.bin"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    auto message = MimeMessage::parseFile(fixture(row.file));
    EXPECT_EQ(message.attachmentCount(), row.names.size());
    EXPECT_EQ(fileNames(message), row.names);
  }
}

// A signature or an enveloped message is the message's security, not a file; the same types
// attached inside a message are files the user can save.
TEST(MimeAttachments, SecurityPartsAreNoFilesButAttachedOnesAre) {
  // Here the signature part is not listed, but the PDF inside the signed multipart/mixed is. The
  // signed text still serves as the body, and the message class marks the mail as signed.
  auto signedMixed = MimeMessage::parseBytes(
      "From: a@example.org\nMIME-Version: 1.0\nContent-Type: multipart/signed; "
      "protocol=\"application/pkcs7-signature\"; boundary=s\n\n"
      "--s\nContent-Type: multipart/mixed; boundary=m\n\n"
      "--m\nContent-Type: text/plain\n\nSigned text.\n"
      "--m\nContent-Type: application/pdf; name=a.pdf\nContent-Transfer-Encoding: base64\n\n"
      "JVBERi0xLjQK\n--m--\n"
      "--s\nContent-Type: application/pkcs7-signature; name=smime.p7s\n\nxx\n--s--\n");
  EXPECT_EQ(fileNames(signedMixed), std::vector<std::string>{"a.pdf"});
  EXPECT_EQ(signedMixed.textBody(), "Signed text.");
  EXPECT_EQ(signedMixed.messageClass(), "IPM.Note.SMIME.MultipartSigned");

  // A pkcs7-mime part attached as an ordinary file is listed like any other file, and the message
  // stays a plain IPM.Note.
  auto attachedP7m =
      MimeMessage::parseBytes(TestMail{.from = "a@example.org",
                                       .to = "",
                                       .text = "The signed contract.",
                                       .charset = "",
                                       .attachments = {{.name = "contract.pdf.p7m",
                                                        .bytes = "xx",
                                                        .type = "application/pkcs7-mime",
                                                        .disposition = "",
                                                        .encoding = ""}},
                                       .boundary = "m",
                                       .eol = "\n"});
  EXPECT_EQ(fileNames(attachedP7m), std::vector<std::string>{"contract.pdf.p7m"});
  EXPECT_EQ(attachedP7m.messageClass(), "IPM.Note");
}

TEST(MimeAttachments, DescribeTypeSizeContentIdAndInline) {
  auto html = MimeMessage::parseFile(fixture("html-cid.eml"));
  // The cid image is type 1, inline, with the fixture's Content-ID and MIME type. attachmentSize
  // reports 70 for it.
  auto logo = html.attachments().at(0);
  EXPECT_EQ(logo.type, 1);
  EXPECT_EQ(logo.contentId, "logo@example.org");
  EXPECT_TRUE(logo.inlinePart);
  EXPECT_EQ(logo.mimeType, "image/png");
  EXPECT_EQ(html.attachmentSize(0), 70u);

  auto mixed = MimeMessage::parseFile(fixture("alternative-two-attachments.eml"));
  auto csv = mixed.attachments().at(1);
  EXPECT_FALSE(csv.inlinePart);
  EXPECT_EQ(csv.contentId, "");
  EXPECT_EQ(csv.displayName, "data.csv");
  // For the CSV, attachmentSize equals the length of its decoded text.
  EXPECT_EQ(mixed.attachmentSize(1), std::string("id,value\n1,42\n2,43\n").size());

  auto forwarded = MimeMessage::parseFile(fixture("attached-message.eml"));
  auto inner = forwarded.attachments().at(0);
  // An attached message is type 5. Its display name lacks the .eml ending that its file name
  // carries.
  EXPECT_EQ(inner.type, 5);
  EXPECT_EQ(inner.displayName, "Meeting notes");
  EXPECT_EQ(inner.mimeType, "message/rfc822");
  TempDir dir;
  forwarded.saveAttachment(0, dir / "inner.eml");
  // Saving an attached message writes the whole inner message, and attachmentSize matches the
  // saved file's size. Parsed again, that file has its own subject and its own attachment.
  EXPECT_EQ(forwarded.attachmentSize(0), readFile(dir / "inner.eml").size());
  auto reread = MimeMessage::parseFile(dir / "inner.eml");
  EXPECT_EQ(reread.subject(), "Meeting notes");
  EXPECT_EQ(fileNames(reread), std::vector<std::string>{"inner.bin"});
}

TEST(MimeAttachments, SaveWritesDecodedContent) {
  TempDir dir;
  auto mixed = MimeMessage::parseFile(fixture("alternative-two-attachments.eml"));
  mixed.saveAttachment(0, dir / "report.pdf");
  EXPECT_EQ(readFile(dir / "report.pdf"),
            "%PDF-1.4\n%\xC3\xA4\xC3\xBC\xC3\xB6\xC3\x9F\n1 0 obj\n"
            "<</Type/Catalog>>\nendobj\ntrailer\n<</Root 1 0 R>>\n"
            "%%EOF\n");
  mixed.saveAttachment(1, dir / "data.csv");
  EXPECT_EQ(readFile(dir / "data.csv"), "id,value\n1,42\n2,43\n");

  auto crlf = MimeMessage::parseFile(fixture("crlf.eml"));
  crlf.saveAttachment(1, dir / "data.bin");
  // Binary content comes back exactly, including the zero byte.
  EXPECT_EQ(readFile(dir / "data.bin"), std::string("\0\1\2\3\4\5\6\7", 8));

  // An index past the last attachment fails with error number 9, and a missing target folder fails
  // with ErrPathNotFound. Neither leaves a file named x behind.
  EXPECT_EQ(errorNumber([&] { mixed.saveAttachment(2, dir / "x"); }), 9);
  EXPECT_EQ(errorNumber([&] { mixed.saveAttachment(0, dir / "missing-folder" / "x"); }),
            ErrPathNotFound);
  EXPECT_FALSE(std::filesystem::exists(dir / "x"));
}

// Saving goes through a fresh name beside the target that is renamed over it: a link planted
// at the target is replaced, not followed, and nothing half-written is left under any name.
TEST(MimeAttachments, SaveReplacesTheTargetWithoutFollowingLinks) {
  TempDir dir;
  auto mixed = MimeMessage::parseFile(fixture("alternative-two-attachments.eml"));
  const std::string csv = "id,value\n1,42\n2,43\n";
  // The four targets are a file with longer old content, a symlink to an existing file elsewhere,
  // a dangling symlink, and a name that does not exist yet.
  writeFile(dir / "elsewhere/victim.txt", "precious");
  writeFile(dir / "files/old.csv", "an older, much longer content than the new one");
  std::filesystem::create_symlink(dir / "elsewhere/victim.txt", dir / "files/linked.csv");
  std::filesystem::create_symlink(dir / "elsewhere/created.csv", dir / "files/dangling.csv");

  for (const char* name : {"old.csv", "linked.csv", "dangling.csv", "new.csv"}) {
    SCOPED_TRACE(name);
    mixed.saveAttachment(1, dir / "files" / name);
    // symlink_status examines the name itself, so a link left in place fails here even if it
    // points at the right content.
    EXPECT_TRUE(
        std::filesystem::is_regular_file(std::filesystem::symlink_status(dir / "files" / name)));
    // The shorter new content shows no trace of the longer old file.
    EXPECT_EQ(readFile(dir / "files" / name), csv);
  }
  // The files the links pointed at are untouched: the victim keeps its content, and the dangling
  // link's target is never created.
  EXPECT_EQ(readFile(dir / "elsewhere/victim.txt"), "precious");
  EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere/created.csv"));

  // A target that cannot be replaced fails and leaves no temporary file behind.
  std::filesystem::create_directories(dir / "files/folder.csv/inside");
  // A non-empty directory at the target cannot be replaced, so the save throws.
  EXPECT_THROW(mixed.saveAttachment(1, dir / "files/folder.csv"), PlatformError);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "files"))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  // Only the five earlier names remain, so no temporary file was left beside the target.
  EXPECT_EQ(names, (std::vector<std::string>{"dangling.csv", "folder.csv", "linked.csv", "new.csv",
                                             "old.csv"}));
}

TEST(MimeAttachments, RemoveKeepsEveryOtherPartByteForByte) {
  struct Row {
    const char* file;
    std::size_t index;
    const char* opening;    // the delimiter line and first header of the removed part
    const char* delimiter;  // the next delimiter
  };
  // For the last part the delimiter is the closing one, so the cut also takes the line break
  // before it. For crlf.eml the delimiters include the CR LF.
  const Row rows[] = {
      {"alternative-two-attachments.eml", 0, "--mix-1\nContent-Type: application/pdf", "--mix-1"},
      {"alternative-two-attachments.eml", 1, "--mix-1\nContent-Type: text/csv", "--mix-1--"},
      {"html-cid.eml", 0, "--rel-1\nContent-Type: image/png", "--rel-1--"},
      {"attached-message.eml", 0, "--mix-2\nContent-Type: message/rfc822", "--mix-2--"},
      {"filenames-rfc2231.eml", 1, "--fn-1\nContent-Type: text/plain; charset=utf-8", "--fn-1--"},
      {"crlf.eml", 0, "--crlf-1\r\nContent-Type: text/plain; name=", "--crlf-1\r\n"},
      {"crlf.eml", 1, "--crlf-1\r\nContent-Type: application/octet-stream", "--crlf-1--"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.file) + " #" + std::to_string(row.index));
    std::string original = readFile(fixture(row.file));
    auto message = MimeMessage::parseFile(fixture(row.file));
    auto before = fileNames(message);
    message.removeAttachment(row.index);
    // The expected list is the old one with the removed index taken out.
    before.erase(before.begin() + static_cast<long>(row.index));
    EXPECT_EQ(fileNames(message), before);
    std::string written = serialise(message);
    // The serialised output must equal the original with exactly that span cut out, so other
    // parts, headers and line endings stay identical.
    EXPECT_EQ(written, withoutPart(original, row.opening, row.delimiter));
    // Parsing the output again must yield the same shortened list.
    EXPECT_EQ(fileNames(MimeMessage::parseBytes(written)), before);
  }
}

TEST(MimeAttachments, RemoveTheOnlyPartOfASinglePartMessage) {
  auto message = MimeMessage::parseBytes(
      "From: a@example.org\nSubject: only a file\nMIME-Version: 1.0\n"
      "Content-Type: application/pdf; name=\"a.pdf\"\nContent-Transfer-Encoding: base64\n\n"
      "JVBERi0xLjQK\n");
  ASSERT_EQ(fileNames(message), std::vector<std::string>{"a.pdf"});
  // When the file is the whole message body, removing it keeps the headers, so the subject
  // survives, and leaves no attachment. A second removal at index 0 then throws.
  message.removeAttachment(0);
  auto reread = MimeMessage::parseBytes(serialise(message));
  EXPECT_TRUE(reread.attachments().empty());
  EXPECT_EQ(reread.subject(), "only a file");
  EXPECT_THROW(message.removeAttachment(0), PlatformError);
}

// A signed mail whose signed content is itself the file: removing it must not bring the
// signature forward as the mail's attachment.
TEST(MimeAttachments, RemoveTheSignedContentOfASignedMessage) {
  const std::string original =
      "From: a@example.org\nSubject: signed file\nMIME-Version: 1.0\n"
      "Content-Type: multipart/signed; protocol=\"application/pkcs7-signature\"; "
      "micalg=sha-256; boundary=\"s1\"\n\n"
      "--s1\nContent-Type: application/pdf; name=\"a.pdf\"\n"
      "Content-Transfer-Encoding: base64\n\nJVBERi0xLjQK\n"
      "--s1\nContent-Type: application/pkcs7-signature; name=\"smime.p7s\"\n"
      "Content-Transfer-Encoding: base64\n\nAAAA\n--s1--\n";
  auto message = MimeMessage::parseBytes(original);
  ASSERT_EQ(fileNames(message), std::vector<std::string>{"a.pdf"});
  // The signature part stays in the output without being listed, and the removed part's base64
  // body is gone.
  message.removeAttachment(0);
  EXPECT_TRUE(message.attachments().empty());
  const std::string written = serialise(message);
  auto reread = MimeMessage::parseBytes(written);
  EXPECT_TRUE(reread.attachments().empty());
  EXPECT_EQ(reread.subject(), "signed file");
  EXPECT_NE(written.find("--s1\nContent-Type: application/pkcs7-signature"), std::string::npos);
  EXPECT_EQ(written.find("JVBERi0xLjQK"), std::string::npos);
}

// The root of a multipart/related: where the related part is the body, cutting the root out
// would make the next part the body; where it is not, the root is a file like the others.
TEST(MimeAttachments, RemoveTheRootOfARelatedPartKeepsTheOthers) {
  const std::string head = "From: a@example.org\nSubject: related\nMIME-Version: 1.0\n";
  const std::string related =
      "Content-Type: multipart/related; boundary=\"r1\"\n\n"
      "--r1\nContent-Type: application/octet-stream\n\nroot\n"
      "--r1\nContent-Type: text/plain\n\nnot the body\n"
      "--r1\nContent-Type: image/png; name=\"a.png\"\n\npng\n--r1--\n";
  // Two layouts of the same related part: as the whole message, where it is the body, and after a
  // plain-text body inside a multipart/mixed.
  const std::string inBody = head + related;
  const std::string afterBody = head +
                                "Content-Type: multipart/mixed; boundary=\"m1\"\n\n"
                                "--m1\nContent-Type: text/plain\n\nthe body\n--m1\n" +
                                related + "\n--m1--\n";
  for (const std::string& bytes : {inBody, afterBody}) {
    SCOPED_TRACE(bytes);
    auto message = MimeMessage::parseBytes(bytes);
    ASSERT_TRUE(message.reproducible());
    auto before = message.attachments();
    // All three related parts count here: the octet-stream root, the text/plain that is not the
    // body, and a.png.
    ASSERT_EQ(before.size(), 3u);
    message.removeAttachment(0);
    auto reread = MimeMessage::parseBytes(serialise(message));
    auto after = reread.attachments();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].mimeType, "text/plain");
    EXPECT_EQ(after[1].fileName, "a.png");
    // After the root is removed, text/plain stays listed first and a.png second. The first
    // attachment's size is the same before and after reparsing.
    EXPECT_EQ(reread.attachmentSize(0), message.attachmentSize(0));
  }
}

// Inside the body's alternative, after its plain text: an empty text in the root's place would
// be listed itself, so an empty multipart holds it.
TEST(MimeAttachments, RemoveTheRootOfARelatedRenderingKeepsTheOthers) {
  // The related part is the alternative's second rendering, after the plain text, and its first
  // part, the image, is the root.
  auto message = MimeMessage::parseBytes(
      "From: a@example.org\nSubject: related\nMIME-Version: 1.0\n"
      "Content-Type: multipart/alternative; boundary=\"a1\"\n\n"
      "--a1\nContent-Type: text/plain\n\nthe body\n"
      "--a1\nContent-Type: multipart/related; boundary=\"r1\"\n\n"
      "--r1\nContent-Type: image/png\n\npng\n"
      "--r1\nContent-Type: text/html\n\n<p>not the body</p>\n--r1--\n\n--a1--\n");
  ASSERT_TRUE(message.reproducible());
  ASSERT_EQ(message.attachments().size(), 2u);
  // Removing the image root leaves the HTML part as the only attachment and the plain text as the
  // body. The output still counts as reproducible.
  message.removeAttachment(0);
  auto reread = MimeMessage::parseBytes(serialise(message));
  EXPECT_TRUE(reread.reproducible());
  ASSERT_EQ(reread.attachments().size(), 1u);
  EXPECT_EQ(reread.attachments()[0].mimeType, "text/html");
  EXPECT_EQ(reread.textBody(), "the body");
}

TEST(MimeAttachments, AddAtPositionKeepsTheRestByteForByte) {
  TempDir dir;
  writeFile(dir / "Anhang für Jörg.txt", "hello\nworld\n");
  std::string original = readFile(fixture("alternative-two-attachments.eml"));
  auto message = MimeMessage::parseFile(fixture("alternative-two-attachments.eml"));
  // Index 1 places the new file between the two existing attachments.
  message.addAttachment(dir / "Anhang für Jörg.txt", 1);
  std::filesystem::remove(dir / "Anhang für Jörg.txt");  // the message has its own copy

  EXPECT_EQ(fileNames(message),
            (std::vector<std::string>{"report.pdf", "Anhang für Jörg.txt", "data.csv"}));
  std::string written = serialise(message);
  // The non-ASCII name is written in RFC 2231 extended form, and the content is written in base64.
  EXPECT_NE(written.find("filename*=UTF-8''Anhang%20f%C3%BCr%20J%C3%B6rg.txt"), std::string::npos)
      << written;
  EXPECT_NE(written.find("Content-Transfer-Encoding: base64"), std::string::npos);
  // Cutting the new part out of the output gives back the original bytes exactly.
  EXPECT_EQ(withoutPart(written, "--mix-1\nContent-Type: text/plain; name", "--mix-1"), original);

  auto reread = MimeMessage::parseBytes(written);
  ASSERT_EQ(reread.attachments().size(), 3u);
  EXPECT_EQ(reread.attachments()[1].fileName, "Anhang für Jörg.txt");
  // 12 bytes: "hello", a line feed, "world" and a line feed, read back unchanged.
  EXPECT_EQ(reread.attachmentSize(1), 12u);
  reread.saveAttachment(1, dir / "back.txt");
  EXPECT_EQ(readFile(dir / "back.txt"), "hello\nworld\n");
}

TEST(MimeAttachments, AddToASinglePartMessageMakesItMixed) {
  TempDir dir;
  writeFile(dir / "table.csv", "a,b\n");
  auto message = MimeMessage::parseFile(fixture("plain.eml"));
  // Index 99 lies past the end and appends the file. The third argument sets the attachment's name
  // in place of the file's name.
  message.addAttachment(dir / "table.csv", 99, "Tabelle.csv");
  auto reread = MimeMessage::parseBytes(serialise(message));
  EXPECT_EQ(fileNames(reread), std::vector<std::string>{"Tabelle.csv"});
  // The former single part becomes the body of a new multipart/mixed. The text is unchanged and
  // the body format is 1.
  EXPECT_EQ(reread.textBody(), MimeMessage::parseFile(fixture("plain.eml")).textBody());
  EXPECT_EQ(reread.bodyFormat(), 1);
  EXPECT_EQ(reread.header("Content-Type").rfind("multipart/mixed", 0), 0u);
}

TEST(MimeAttachments, CrLfMessagesStayCrLfWhenChanged) {
  TempDir dir;
  writeFile(dir / "new.txt", "line one\nline two\n");
  auto message = MimeMessage::parseFile(fixture("crlf.eml"));
  // Index 0 inserts the new file before both existing attachments.
  message.addAttachment(dir / "new.txt", 0);
  message.setSubject("Still CR LF");
  std::string written = serialise(message);
  // Every line ending in the output is CR LF, in the new part and the changed Subject alike, even
  // though the added file used bare line feeds.
  EXPECT_FALSE(hasBareLf(written)) << written;
  auto reread = MimeMessage::parseBytes(written);
  EXPECT_EQ(fileNames(reread), (std::vector<std::string>{"new.txt", "notes.txt", "data.bin"}));

  auto html = MimeMessage::parseFile(fixture("crlf.eml"));
  // Replacing the body with HTML keeps CR LF too, and the text of the existing notes attachment
  // keeps its CR LF endings.
  html.setHtmlBody("<p>Hallo <b>Welt</b></p><p>Zweite Zeile</p>");
  written = serialise(html);
  EXPECT_FALSE(hasBareLf(written)) << written;
  EXPECT_NE(written.find("note one\r\nnote two\r\n"), std::string::npos);
}

// Detaching a file and attaching it again brings back the same content and leaves the rest of
// the message as it was.
TEST(MimeAttachments, DetachAndReattachRestoresTheContent) {
  TempDir dir;
  std::string original = readFile(fixture("alternative-two-attachments.eml"));
  auto message = MimeMessage::parseFile(fixture("alternative-two-attachments.eml"));
  // The saved file holds the decoded content, and re-adding it at index 0 encodes it again.
  message.saveAttachment(0, dir / "report.pdf");
  message.removeAttachment(0);
  message.addAttachment(dir / "report.pdf", 0);
  std::string written = serialise(message);
  auto reread = MimeMessage::parseBytes(written);
  EXPECT_EQ(fileNames(reread), (std::vector<std::string>{"report.pdf", "data.csv"}));
  // The re-added file is typed application/pdf again.
  EXPECT_EQ(reread.attachments()[0].mimeType, "application/pdf");
  reread.saveAttachment(0, dir / "again.pdf");
  EXPECT_EQ(readFile(dir / "again.pdf"), readFile(dir / "report.pdf"));
  // Only the PDF part is excluded from the comparison, so everything else must be identical to the
  // original.
  EXPECT_EQ(withoutPart(written, "--mix-1\nContent-Type: application/pdf", "--mix-1"),
            withoutPart(original, "--mix-1\nContent-Type: application/pdf", "--mix-1"));
}

// A saved mail is attached as the message it is, whether its name says so or only its content
// (as a stored message file taken back without its extension); other files stay files.
TEST(MimeAttachments, AddAttachesASavedMailAsAnItem) {
  TempDir dir;
  const std::string mail = TestMail{.from = "Anna Berg <anna@berg.example>",
                                    .to = "",
                                    .subject = "Meeting",
                                    .text = "Tuesday at ten.",
                                    .charset = "",
                                    .eol = "\n"};
  // Meeting holds a mail without an extension and Saved.eml holds the same mail with one. README
  // starts like a header but is not a message, and notes is plain text.
  writeFile(dir / "Meeting", mail);
  writeFile(dir / "Saved.eml", mail);
  writeFile(dir / "README", "From: the look of it\njust text\n\nand more\n");
  writeFile(dir / "notes", "plain words\n");
  auto message = MimeMessage::parseFile(fixture("plain.eml"));
  for (const char* name : {"Meeting", "Saved.eml", "README", "notes"}) {
    message.addAttachment(dir / name, 99);
  }
  auto reread = MimeMessage::parseBytes(serialise(message));
  ASSERT_EQ(fileNames(reread),
            (std::vector<std::string>{"Meeting", "Saved.eml", "README", "notes"}));
  // Type 5 marks an attached item and type 1 a plain file. The edited message and its reparse must
  // agree on each.
  const std::vector<int> types = {5, 5, 1, 1};
  for (std::size_t i = 0; i < types.size(); ++i) {
    EXPECT_EQ(reread.attachments()[i].type, types[i]) << i;
    EXPECT_EQ(message.attachments()[i].type, types[i]) << i;
  }
  // Saving the attached item writes the mail back out, while the README attachment comes back
  // byte-for-byte.
  reread.saveAttachment(0, dir / "back");
  EXPECT_NE(readFile(dir / "back").find("Tuesday at ten."), std::string::npos);
  reread.saveAttachment(2, dir / "back");
  EXPECT_EQ(readFile(dir / "back"), "From: the look of it\njust text\n\nand more\n");
}

TEST(MimeAttachments, AddRejectsAMissingFile) {
  auto message = MimeMessage::parseFile(fixture("plain.eml"));
  // A missing source file fails with ErrFileNotFound. Since nothing was added, removing index 0
  // fails with 9 and the message is not marked modified.
  EXPECT_EQ(errorNumber([&] { message.addAttachment("/nonexistent/quillbox/file.pdf", 0); }),
            ErrFileNotFound);
  EXPECT_EQ(errorNumber([&] { message.removeAttachment(0); }), 9);
  EXPECT_FALSE(message.modified());
}

}  // namespace
}  // namespace qb::maildir
