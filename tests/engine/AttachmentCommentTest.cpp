/*
 * Tests the attachment comment engine end to end: size texts, file URLs, the record buffer, the
 * comment in plain and HTML form, inserting and removing it, the info file and its code page,
 * rebuilding that file from a comment, the compatibility readers and deleted records. Every
 * fixture test calls start() before anything else and then delivers its own mails. The fixture's
 * helpers read the info file back, parse its records and reopen the mail from the store, so each
 * check looks at what was stored.
 */
#include "engine/AttachmentComment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/AttachmentRecords.h"
#include "engine/CompatibilityMode.h"
#include "engine/CompatibilityReaders.h"
#include "engine/FormatsFixture.h"
#include "support/TestMail.h"

namespace qb {

// Declared here so the compatibility test can use its result as the bytes of a shortcut attachment
// pointing at the given path.
std::string LocalShortcutForTests(const std::string& ansiPath);

namespace {

using test::readFile;
using test::TestMail;
using test::writeFile;

// The message id is built from the subject, so tests that deliver several mails give each one its
// own subject, for example "tables" plus a counter.
TestMail htmlMail(const std::string& subject, const std::string& html) {
  return {.subject = subject, .messageId = subject + "@test", .html = html};
}

// Plain-text counterpart of htmlMail; its message id also follows the subject.
TestMail plainMail(const std::string& subject, const std::string& text) {
  return {.to = "", .subject = subject, .messageId = subject + "@test", .text = text};
}

// Builds one info-file line of ';'-separated fields: time, action, path, name, size, size text, a
// fixed 32-digit checksum and extra, ending in ';' and CR LF. For example, record("t", "saved",
// "/a/x.pdf") gives "t;saved;/a/x.pdf;x.pdf;2048;2 KB;0123456789ABCDEF0123456789ABCDEF;;\r\n".
std::string record(const std::string& time, const std::string& action, const std::string& path,
                   const std::string& size = "2048", const std::string& sizeText = "2 KB",
                   const std::string& extra = "") {
  // With no '/' in the path, find_last_of returns npos, and npos + 1 wraps to 0, so the whole path
  // becomes the name.
  const std::string name = path.substr(path.find_last_of('/') + 1);
  return time + ";" + action + ";" + path + ";" + name + ";" + size + ";" + sizeText +
         ";0123456789ABCDEF0123456789ABCDEF;" + extra + ";\r\n";
}

class AttachmentCommentTest : public test::FormatsFixture {
 protected:
  // Writes the bytes under Documents/Filed in the test folder and returns the path, so records can
  // point at a file that really exists and has a size and checksum.
  std::string stored(const std::string& name, const std::string& bytes = "content") {
    auto path = dir / "Documents" / "Filed" / name;
    writeFile(path, bytes);
    return path.string();
  }
  // Counts the info files. The host's attachment collection is indexed from 1 to Count inclusive.
  int infoFiles(const Ref<ol::MailItem>& mail) {
    int n = 0;
    auto attachments = mail->Attachments();
    for (long i = 1; i <= attachments->Count(); ++i)
      if (attachments->Item(i)->FileName() == kInfoFileName) ++n;
    return n;
  }
  // The info file's bytes as they are stored in the mail.
  std::string infoBytes(const Ref<ol::MailItem>& mail) {
    auto attachments = mail->Attachments();
    for (long i = 1; i <= attachments->Count(); ++i) {
      if (attachments->Item(i)->FileName() != kInfoFileName) continue;
      // Every call saves to the same copy path and overwrites what the previous call wrote there.
      auto copy = dir / "info-copy.txt";
      attachments->Item(i)->SaveAsFile(copy.string());
      return readFile(copy);
    }
    // Returns an empty string when the mail carries no info file.
    return "";
  }
  // Reads the records through GetAttachments with false as its last argument and throws away the
  // attachments it hands back.
  AttachmentRecords records(const Ref<ol::MailItem>& mail) {
    Ref<ol::Attachments> attachments;
    AttachmentRecords out;
    GetAttachments(*ctx, mail, attachments, out, false);
    return out;
  }
  // Reopens the mail from its store, so that what is checked is what was written.
  Ref<ol::MailItem> reread(const Ref<ol::MailItem>& mail) {
    // dynamic_pointer_cast yields a null pointer if the stored item is not a mail.
    return std::dynamic_pointer_cast<ol::MailItem>(
        env->session().GetItemFromID(mail->EntryID(), ""));
  }
};

// Sizes below 1024 are shown in bytes, below 1048576 in KB and otherwise in MB, with no larger
// unit. Halves round to even: 1536 is 1.5 KB and becomes 2, 2560 is 2.5 KB and becomes 2, 3584 is
// 3.5 KB and becomes 4. 1310720 is 1.25 MB and becomes 1.2, and 5347737600 is 5100 MB.
TEST(FileSizeText, RoundsHalvesToEven) {
  const std::vector<std::tuple<std::int64_t, std::string, std::string>> cases = {
      {0, ".", "0 Byte"},        {1023, ".", "1023 Byte"}, {1024, ".", "1 KB"},
      {1536, ".", "2 KB"},       {2560, ".", "2 KB"},      {3584, ".", "4 KB"},
      {1048575, ".", "1024 KB"}, {1048576, ".", "1 MB"},   {1572864, ".", "1.5 MB"},
      {1572864, ",", "1,5 MB"},  {1310720, ".", "1.2 MB"}, {5347737600, ".", "5100 MB"},
  };
  // The second argument is the decimal separator, so 1.5 MB is written as "1,5 MB" with ",".
  for (const auto& [size, separator, expected] : cases) {
    EXPECT_EQ(GetFileSizeAsString(size, separator), expected) << size;
  }
}

// Space, '&', '#' and '%' are percent-encoded, and a non-ASCII character is encoded byte by byte
// in UTF-8, so "ü" becomes %C3%BC.
TEST(FileUrls, EncodeAndDecodeAsRfc8089Asks) {
  EXPECT_EQ(FileUrl("/home/anna/Ablage/a b&c#1%.pdf"),
            "file:///home/anna/Ablage/a%20b%26c%231%25.pdf");
  EXPECT_EQ(FileUrl("/x/Grüße.pdf"), "file:///x/Gr%C3%BC%C3%9Fe.pdf");
  // The round trip must also hold for blanks, CJK text, ';', a literal "%20" and quote or angle
  // characters.
  for (const std::string path : {"/home/a b/ä €/报告;1.pdf", "/x/%20literal.pdf", "/\"q'<>.pdf"}) {
    EXPECT_EQ(PathFromFileUrl(FileUrl(path)), path);
  }
  // A "localhost" host is accepted, while text without the file: scheme gives an empty path.
  EXPECT_EQ(PathFromFileUrl("file://localhost/x/y.pdf"), "/x/y.pdf");
  EXPECT_EQ(PathFromFileUrl("/x/y.pdf"), "");
}

// Each call puts its record in front of the buffer. The records are added from the last attachment
// back to the first, so the buffer ends up in attachment order: the "printed" record, added
// second, sits at index 0.
TEST_F(AttachmentCommentTest, RecordBufferKeepsTheAttachmentsOrder) {
  start();
  const std::string second = stored("second.pdf", std::string(1024, 'x'));
  const std::string first = stored("first.pdf", "abc");
  // The processing walks from the last attachment to the first.
  AddAttachmentInfo(*ctx, "saved", second, 1024, "", "", "All (default settings)");
  // The fields expected below: the fourth argument becomes the printer (field 7), the shown name
  // replaces the file's own name (field 3), and the last argument lands in field 8.
  AddAttachmentInfo(*ctx, "printed", first, 3, "Office Printer", "shown.pdf", "@reller.example");
  ASSERT_EQ(ctx->state.recordBuffer.size(), 2u);
  const auto p = AttachmentRecord::parse(ctx->state.recordBuffer[0]);
  const auto s = AttachmentRecord::parse(ctx->state.recordBuffer[1]);
  EXPECT_EQ(p[1], "printed");
  EXPECT_EQ(p[3], "shown.pdf");
  EXPECT_EQ(p[5], "3 Byte");
  // The checksum is the file's MD5 in upper-case hex, computed from the stored bytes "abc".
  EXPECT_EQ(p[6], "900150983CD24FB0D6963F7D28E17F72");  // MD5 of "abc"
  EXPECT_EQ(p[7], "Office Printer");
  EXPECT_EQ(p[8], "@reller.example");
  EXPECT_EQ(s[3], "second.pdf");
  EXPECT_EQ(s[4], "1024");
  EXPECT_EQ(s[5], "1 KB");
  // For this "saved" record, field 8 stays empty even though a last argument was given.
  EXPECT_EQ(s[8], "");
  // The time field is expected to be 19 characters long.
  EXPECT_EQ(s[0].size(), 19u);
  // Every buffered record, the last one included, is followed by CR LF.
  EXPECT_EQ(RecordBufferText(ctx->state),
            ctx->state.recordBuffer[0] + "\r\n" + ctx->state.recordBuffer[1] + "\r\n");
}

TEST_F(AttachmentCommentTest, CommentRowsInBothForms) {
  start();
  const std::string text =
      record("2009-03-09 10:00:00", "saved", "/home/anna/Meine Ablage/Grüße.pdf") +
      record("2009-03-09 10:00:01", "deleted", "/tmp/~tmp/Old.doc", "5", "5 Byte") +
      record("2009-03-09 10:00:02", "printed", "/a/Plan.pdf", "2048", "2 KB", "Büro & Co") +
      record("2009-03-09 10:00:03", "", "/a/FromOtherTool.pdf") +
      record("2009-03-09 10:00:04", "exploded", "/a/Unknown.pdf");

  // Format 1 is the plain form: a start marker line, rows separated by "\r\r", the last row ending
  // in CR LF, then the end marker and a blank line.
  const std::string plain = CreateAttachmentComment(*ctx, text, 1);
  // Saved rows link the path as a file URL in angle brackets, where the blank is %20 but "ü" stays
  // raw. Deleted rows show only the name. The printed row has no blank before "(" and adds the
  // printer. The rows with an empty action and with the unknown "exploded" produce nothing.
  EXPECT_EQ(plain,
            "<-- Quillbox -->\r\n"
            "[2009-03-09 10:00:00] Attachment saved: <file:///home/anna/Meine%20Ablage/Grüße.pdf>"
            " (2 KB)\r\r"
            "[2009-03-09 10:00:01] Attachment deleted: Old.doc (5 Byte)\r\r"
            "[2009-03-09 10:00:02] Attachment printed: Plan.pdf(2 KB, Printer: Büro & Co)\r\n"
            "<-- /Quillbox -->\r\n\r\n");

  // Format 2 is an HTML table whose style comes from the CSSComment setting. Its href is fully
  // percent-encoded, and the visible name uses entities such as &uuml; and &amp;.
  const std::string html = CreateAttachmentComment(*ctx, text, 2);
  EXPECT_EQ(
      html,
      "<table cellspacing=0 cellpadding=5 border=0 style='" +
          ctx->settings.get("Settings", "CSSComment") +
          "' id=Quillbox>"
          "<tr><td>[2009-03-09 10:00:00]</td><td>Attachment saved:</td><td>"
          "<a href=\"file:///home/anna/Meine%20Ablage/Gr%C3%BC%C3%9Fe.pdf\">Gr&uuml;&szlig;e.pdf"
          "</a></td><td>(2 KB)</td></tr>"
          "<tr><td>[2009-03-09 10:00:01]</td><td>Attachment deleted:</td><td>Old.doc</td>"
          "<td>(5 Byte)</td></tr>"
          "<tr><td>[2009-03-09 10:00:02]</td><td>Attachment printed:</td><td>Plan.pdf</td>"
          "<td>(2 KB, Printer: B&uuml;ro &amp; Co)</td></tr>"
          "</table><br>");

  // The language setting switches the row labels in both forms.
  ctx->state.language = "German";
  EXPECT_NE(CreateAttachmentComment(*ctx, text, 2).find("Anlage gel&ouml;scht:"),
            std::string::npos);
  EXPECT_NE(CreateAttachmentComment(*ctx, text, 1).find("Anlage gelöscht: Old.doc"),
            std::string::npos);
  // Empty text, or text holding only CR LF, gives no comment at all, not even the markers.
  EXPECT_EQ(CreateAttachmentComment(*ctx, "", 2), "");
  EXPECT_EQ(CreateAttachmentComment(*ctx, "\r\n", 1), "");
}

// Markup in file names and printer names must come out as escaped text.
TEST_F(AttachmentCommentTest, HostileNamesStayText) {
  start();
  const std::string text =
      record("2009-03-09 10:00:00", "saved", "/a/<img src=x onerror=alert(1)>.pdf") +
      record("2009-03-09 10:00:01", "deleted", "/a/\"><script>x()</script>.pdf") +
      record("2009-03-09 10:00:02", "printed", "/a/</table>.pdf", "1", "1 Byte", "<b>P</b>");
  const std::string html = CreateAttachmentComment(*ctx, text, 2);
  // None of these raw sequences may survive anywhere in the HTML.
  for (const char* live : {"<img", "<script", "<b>", "\"><"}) {
    EXPECT_EQ(html.find(live), std::string::npos) << live;
  }
  EXPECT_NE(html.find("&lt;img src=x onerror=alert(1)&gt;.pdf</a>"), std::string::npos);
  // The remover still finds the comment's own end and nothing else.
  auto mail = deliver(htmlMail("hostile",
                               "<html><body><table><tr><td>own</td></tr></table>"
                               "</body></html>"));
  mail->SetHTMLBody(html + mail->HTMLBody());
  mail->Save();
  RemoveHTMLComment(*ctx, mail);
  EXPECT_EQ(mail->HTMLBody().rfind("<html>", 0), 0u) << mail->HTMLBody();
}

// A second run must replace the comment rather than add another one, and must keep a single info
// file that holds the records of both runs.
TEST_F(AttachmentCommentTest, MailProcessedTwiceListsBothRunsWithOneInfoFile) {
  start();
  auto mail = deliver(htmlMail("twice", "<html><body><p>Hello</p></body></html>"));
  const std::string first = record("2009-03-09 10:00:00", "saved", stored("One.pdf")) +
                            record("2009-03-09 10:00:01", "deleted", "/tmp/Gone.exe");
  // The first insertion reports success; the second call's result is not checked.
  EXPECT_TRUE(InsertComment(*ctx, mail, first, ol::olFormatHTML));
  EXPECT_EQ(infoFiles(mail), 1);

  const std::string second = record("2009-03-10 08:00:00", "copied", stored("Two.pdf"));
  InsertComment(*ctx, mail, second, ol::olFormatHTML);
  auto again = reread(mail);
  EXPECT_EQ(infoFiles(again), 1);
  auto got = records(again);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0][3], "One.pdf");
  EXPECT_EQ(got[1][3], "Two.pdf");
  const std::string html = again->HTMLBody();
  EXPECT_EQ(html.rfind("<table cellspacing=0", 0), 0u);
  EXPECT_LT(html.find("One.pdf"), html.find("Two.pdf"));
  // The deleted row of the first run is gone from the rewritten comment.
  EXPECT_EQ(html.find("Gone.exe"), std::string::npos);
  EXPECT_EQ(html.find("id=Quillbox"), html.rfind("id=Quillbox")) << "one comment only";
  EXPECT_NE(html.find("<p>Hello</p>"), std::string::npos);
  // The info file is in the code page with CR LF, the last line too.
  EXPECT_EQ(infoBytes(again), first.substr(0, first.find("\r\n") + 2) + second);
}

// A plain mail gets the comment at the very start of its body, and RemoveComment takes away both
// the comment and the info file.
TEST_F(AttachmentCommentTest, PlainMailCommentIsWrittenAndRemoved) {
  start();
  auto mail = deliver(plainMail("plain", "Dear Anna,\r\nthe plan."));
  InsertComment(*ctx, mail, record("2009-03-09 10:00:00", "saved", stored("a b.pdf")),
                ol::olFormatPlain);
  auto again = reread(mail);
  const std::string body = again->Body();
  EXPECT_EQ(body.rfind("<-- Quillbox -->", 0), 0u) << body;
  EXPECT_NE(body.find("<file://" + (dir / "Documents/Filed/a%20b.pdf").string() + ">"),
            std::string::npos);
  EXPECT_TRUE(RemoveComment(*ctx, again));
  EXPECT_EQ(again->Body().rfind("Dear Anna,", 0), 0u) << again->Body();
  EXPECT_EQ(infoFiles(again), 0);
}

// Each case pairs a body with the prefix expected after removal.
TEST_F(AttachmentCommentTest, PlainRemoverNeedsBothMarkers) {
  start();
  // The cases, in order: a start marker with no end marker leaves the body alone. Both markers
  // remove everything from the start marker through the end marker and its blank line. An end
  // marker ahead of the start marker also leaves the body alone.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"<-- Quillbox -->\r\nrow\r\nDear Anna", "<-- Quillbox -->\r\nrow\r\nDear Anna"},
      {"Hi\r\n<-- Quillbox -->\r\nrow\r\n<-- /Quillbox -->\r\n\r\nDear Anna", "Hi\r\nDear Anna"},
      {"<-- /Quillbox -->\r\n\r\nx<-- Quillbox -->", "<-- /Quillbox -->\r\n\r\nx<-- Quillbox -->"},
  };
  int n = 0;
  for (const auto& [before, after] : cases) {
    auto mail = deliver(plainMail("markers" + std::to_string(++n), "x"));
    mail->SetBody(before);
    mail->Save();
    RemoveTextComment(*ctx, mail);
    // Only a prefix as long as the expected text is compared, so anything stored after it does not
    // matter.
    EXPECT_EQ(reread(mail)->Body().substr(0, after.size()), after) << before;
  }
}

// The HTML remover only recognises the comment table by its id.
TEST_F(AttachmentCommentTest, HtmlRemoverFindsTheCommentTable) {
  start();
  const std::string comment =
      "<table cellspacing=0 cellpadding=5 border=0 style='x' id=Quillbox><tr><td>r</td></tr>"
      "</table><br>";
  // Comments written before links became file: URLs hold the plain path in the href.
  const std::string oldComment =
      "<table cellspacing=0 cellpadding=5 border=0 style='x' id=Quillbox><tr><td>"
      "<a href=\"/a/Gr&uuml;&szlig;e b.pdf\">Gr&uuml;&szlig;e b.pdf</a></td></tr></table><br>";
  // A table without id=Quillbox that comes first stops the remover, as the last case expects the
  // body to be unchanged.
  const std::string own = "<table class=x><tr><td>Price list</td></tr></table><br>";
  const std::vector<std::tuple<const char*, std::string, std::string>> cases = {
      {"at the very start", comment + "<html><body>Hi</body></html>",
       "<html><body>Hi</body></html>"},
      {"old form", oldComment + "<html><body>Hi</body></html>", "<html><body>Hi</body></html>"},
      {"behind the document's start", "<html><body>" + comment + "Hi</body></html>",
       "<html><body>Hi</body></html>"},
      {"first table is not ours", "<html><body>" + own + comment + "</body></html>",
       "<html><body>" + own + comment + "</body></html>"},
  };
  int n = 0;
  for (const auto& [what, before, after] : cases) {
    auto mail = deliver(htmlMail("tables" + std::to_string(++n), before));
    // Adds an info file so the test can check that RemoveComment drops it as well.
    InsertAttachmentsInfos(*ctx, mail, record("2009-03-09 10:00:00", "saved", "/a/x.pdf"));
    mail->Save();
    RemoveComment(*ctx, mail);
    auto again = reread(mail);
    std::string html = again->HTMLBody();
    while (!html.empty() && (html.back() == '\n' || html.back() == '\r')) html.pop_back();
    EXPECT_EQ(html, after) << what;
    EXPECT_EQ(infoFiles(again), 0) << what;
  }
}

// The info file is written in the code page when every character fits, and otherwise as UTF-8 with
// a byte order mark.
TEST_F(AttachmentCommentTest, RecordsRoundTripWhateverTheNames) {
  start();
  const std::vector<std::pair<std::string, bool>> cases = {
      {"Rechnung €.pdf", false},  // "€" has a place in the code page
      {"报告.pdf", true},         // Chinese has none: the file is kept as UTF-8
  };
  int n = 0;
  for (const auto& [name, utf8] : cases) {
    auto mail = deliver(htmlMail("names" + std::to_string(++n), "<p>x</p>"));
    const std::string line = record("2009-03-09 10:00:00", "saved", stored(name));
    InsertComment(*ctx, mail, line, ol::olFormatHTML);
    auto again = reread(mail);
    const std::string bytes = infoBytes(again);
    EXPECT_EQ(bytes.rfind("\xEF\xBB\xBF", 0) == 0, utf8) << name;
    if (!utf8) {
      EXPECT_NE(bytes.find("\x80"), std::string::npos) << "euro in Windows-1252";
    }
    auto got = records(again);
    ASSERT_EQ(got.size(), 1u) << name;
    EXPECT_EQ(got[0][3], name);
    // line() gives back the record exactly, without its closing CR LF.
    EXPECT_EQ(got[0].line() + "\r\n", line);
  }
}

// When the info file is lost, RestoreTxt rebuilds it from the comment. Sizes and checksums come
// from files that still exist, and from the comment for files that are gone.
TEST_F(AttachmentCommentTest, RestoreTxtRebuildsTheInfoFileFromTheComment) {
  start();
  const std::string kept = stored("Kept file.pdf", std::string(2048, 'k'));
  // A bracket in the name, and a blank that the plain comment shows as "%20".
  const std::string lost = (dir / "Documents/Filed/Lost report(1).pdf").string();
  const std::string text = record("2009-03-09 10:00:00", "saved", kept) +
                           record("2009-03-09 10:00:01", "replaced", lost, "4096", "4 KB");
  for (int format : {ol::olFormatHTML, ol::olFormatPlain}) {
    SCOPED_TRACE(format);
    auto mail = format == ol::olFormatHTML ? deliver(htmlMail("restore-html", "<p>x</p>"))
                                           : deliver(plainMail("restore-plain", "x"));
    InsertComment(*ctx, mail, text, format);
    // With its info file the mail is left alone.
    EXPECT_FALSE(RestoreTxt(*ctx, mail));
    // Removes the first attachment, expecting it to be the info file; the next assertion checks
    // that none is left.
    mail->Attachments()->Remove(1);
    mail->Save();
    ASSERT_EQ(infoFiles(mail), 0);

    EXPECT_TRUE(RestoreTxt(*ctx, mail));
    auto got = records(reread(mail));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0][0], "2009-03-09 10:00:00");
    EXPECT_EQ(got[0][1], "saved");
    EXPECT_EQ(got[0][2], kept);
    EXPECT_EQ(got[0][3], "Kept file.pdf");
    // Size and size text are taken from the existing 2048-byte file.
    EXPECT_EQ(got[0][4], "2048");
    EXPECT_EQ(got[0][5], "2 KB");
    EXPECT_EQ(got[0][6].size(), 32u);
    EXPECT_EQ(got[1][1], "replaced");
    EXPECT_EQ(got[1][2], lost);
    // The size text of the missing file is read back from the comment row.
    EXPECT_EQ(got[1][5], "4 KB");  // from the comment, as the file is gone
  }
  const std::string log = readFile(dir / "Documents/Korvex/Quillbox/~Error.txt");
  // Every missing file is logged as "Attachment missing;path;subject;folder" followed by CR LF.
  // The C++ escapes spell the folder as \\Mail\Inbox.
  EXPECT_NE(log.find("Attachment missing;" + lost + ";restore-html;\\\\Mail\\Inbox\r\n"),
            std::string::npos)
      << log;
}

// A row whose link the host did not keep is logged with its two empty fields, and the rows
// around it are restored all the same.
TEST_F(AttachmentCommentTest, RestoreTxtLogsARowWithoutPath) {
  start();
  const std::string kept = stored("Kept.pdf", "abc");
  auto mail = deliver(plainMail("no-path", "x"));
  mail->SetBody(
      "<-- Quillbox -->\r\n[2009-03-09 10:00:00] Attachment saved: Kept.pdf\r\n"
      "[2009-03-09 10:00:01] Attachment saved: <file://" +
      kept + "> (3 Byte)\r\n<-- /Quillbox -->\r\n\r\nx");
  mail->Save();
  ASSERT_TRUE(RestoreTxt(*ctx, mail));
  // Only the row with a link is restored, while the linkless row goes to the log.
  auto got = records(reread(mail));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0][2], kept);
  const std::string log = readFile(dir / "Documents/Korvex/Quillbox/~Error.txt");
  // The log must hold exactly this one line, with its two empty fields after "Path not found".
  EXPECT_EQ(log, "Path not found;;;no-path;\\\\Mail\\Inbox\r\n");
}

// RestoreTxt still reads HTML comments with a plain path in the href, German labels, and plain
// rows with no label.
TEST_F(AttachmentCommentTest, RestoreTxtReadsCommentsOfTheOldForm) {
  start();
  const std::string kept = stored("Grüße.pdf", "abc");
  const std::vector<std::pair<std::string, int>> bodies = {
      // A plain path in the href, as comments were written before file: URLs.
      {"<table cellspacing=0 cellpadding=5 border=0 style='x' id=Quillbox><tr><td>"
       "[2009-03-09 10:00:00]</td><td>Attachment saved:</td><td><a href=\"" +
           kept + "\">Gr&uuml;&szlig;e.pdf</a></td><td>(3 Byte)</td></tr></table><br><p>x</p>",
       ol::olFormatHTML},
      // Rows separated by two carriage returns, as the writer leaves them.
      {"<-- Quillbox -->\r\n[2009-03-09 10:00:00] Anlage gespeichert: <file://" + kept +
           "> (3 Byte)\r\r[2009-03-09 10:00:01] <file://" + kept +
           "> (3 Byte)\r\n"
           "<-- /Quillbox -->\r\n\r\nx",
       ol::olFormatPlain},
  };
  int n = 0;
  for (const auto& [body, format] : bodies) {
    auto mail = format == ol::olFormatHTML ? deliver(htmlMail("old" + std::to_string(++n), "x"))
                                           : deliver(plainMail("old" + std::to_string(++n), "x"));
    // Written as the old version wrote it: through the host, which renders the plain body.
    if (format == ol::olFormatHTML) mail->SetHTMLBody(body);
    if (format == ol::olFormatPlain) mail->SetBody(body);
    mail->Save();
    ASSERT_TRUE(RestoreTxt(*ctx, mail)) << body;
    auto got = records(reread(mail));
    ASSERT_GE(got.size(), 1u);
    EXPECT_EQ(got[0][2], kept);
    EXPECT_EQ(got[0][1], "saved");
    // The checksum is computed again from the stored file holding "abc".
    EXPECT_EQ(got[0][6], "900150983CD24FB0D6963F7D28E17F72");
    if (format == ol::olFormatPlain) {
      ASSERT_EQ(got.size(), 2u);
      // The second plain row has no label, so it takes over the "saved" action of the row before
      // it.
      EXPECT_EQ(got[1][1], "saved") << "a row without a label keeps the action before it";
    }
  }
}

TEST_F(AttachmentCommentTest, CompatibilityReadersTurnLinksIntoRecords) {
  // The other tool's uninstall entry, and Windows' own folder where it keeps its folder list.
  test::TempDir windowsDir;
  const std::string windows = windowsDir.path().string();
  // DRVRUN.TXT lists the other tool's folders, one per CR LF line.
  writeFile(std::filesystem::path(windows) / "DRVRUN.TXT", "D:\\Ablage\r\nE:\\Archiv\r\n");
  // The second argument is registry text: the other tool's uninstall key, and the SystemRoot that
  // points at the temporary Windows folder.
  start("English",
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
        "Dravimu_is1]\r\n\"UninstallString\"=\"unins000.exe\"\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\r\n"
        "\"SystemRoot\"=\"" +
            windows + "\"\r\n");
  // Detecting the other tool turns compatibility on with mode "0". SearchPathes gets each listed
  // folder with a ';' in front and a '/' behind.
  GetCompatibilityMode(*ctx);
  EXPECT_TRUE(ctx->settings.getBool("Options", "OptionsCheckBoxCompatibility"));
  EXPECT_EQ(ctx->settings.get("Options", "OptionsComboBoxCompatibility"), "0");
  EXPECT_EQ(ctx->settings.get("Options", "SearchPathes"), ";D:\\Ablage/;E:\\Archiv/");

  auto mail = deliver(TestMail{
      .to = "",
      .subject = "links",
      .messageId = "links@test",
      .text = "See attached.",
      .attachments = {
          {.name = "Billing-pdf.drv", .bytes = LocalShortcutForTests("C:\\Ablage\\Billing.pdf")},
          {.name = "notes.txt",
           .bytes = "Original file name: Billing.pdf, File saved to: C:\\x.pdf\r\n"},
          {.name = "../../escape-pdf.drv", .bytes = LocalShortcutForTests("C:\\Ablage\\e.pdf")}}});
  // In mode 0 only the shortcut attachments give records. The names field joins the target's name
  // and the attachment's name, and the action stays empty.
  auto got = records(mail);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0][2], "C:\\Ablage\\Billing.pdf");
  EXPECT_EQ(got[0][3], "Billing.pdf;Billing-pdf.drv");
  EXPECT_EQ(got[0][1], "");
  // The shortcut whose name climbs with "../" must not leave a file named after it in the test
  // folder.
  EXPECT_FALSE(std::filesystem::exists(dir / "escape-pdf.drv.lnk"));

  // Mode 1 also reads the "Original file name ..., File saved to: ..." line from a text
  // attachment.
  ctx->settings.set("Options", "OptionsComboBoxCompatibility", "1");
  got = records(mail);
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[1][2], "C:\\x.pdf");
  EXPECT_EQ(got[1][3], "Billing.pdf;notes.txt");
  // Compatibility records have no action word: no comment row, but they stay in the info file.
  EXPECT_EQ(CreateAttachmentComment(*ctx, RecordsText(got), 2).find("<tr>"), std::string::npos);
}

// A comment with a deleted row is reported by IsDeletedComment, and the records read afterwards
// hold only the saved file.
TEST_F(AttachmentCommentTest, DeletedRecordsAreFoundAndNotCarriedOver) {
  start();
  auto mail = deliver(htmlMail("deleted", "<p>x</p>"));
  InsertComment(*ctx, mail,
                record("2009-03-09 10:00:00", "deleted", "/tmp/a.exe") +
                    record("2009-03-09 10:00:01", "saved", stored("b.pdf")),
                ol::olFormatHTML);
  // The last argument is the test folder with a trailing separator.
  EXPECT_TRUE(IsDeletedComment(*ctx, mail, (dir / "").string()));
  auto got = records(mail);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0][3], "b.pdf");
  auto plain = deliver(plainMail("nothing", "x"));
  // A mail without a comment is not reported as deleted.
  EXPECT_FALSE(IsDeletedComment(*ctx, plain, (dir / "").string()));
}

}  // namespace
}  // namespace qb

namespace qb {
namespace {

// Inserts a comment into a real HTML mail and, when QUILLBOX_RENDER_OUT names a file, writes
// the stored HTML body there for a look in a browser (headless Chromium's --screenshot).
TEST_F(AttachmentCommentTest, CommentGoesInFrontOfARealHtmlMail) {
  start("German");
  auto mail = deliver(htmlMail("render",
                               "<!DOCTYPE html><html><head><title>Angebot</title></head><body>"
                               "<h1>Angebot 2009</h1><p>Sehr geehrte Frau Berg,</p>"
                               "<p>anbei das Angebot.</p></body></html>"));
  const std::string text =
      record("2009-03-09 10:00:00", "saved", stored("Angebot März.pdf"), "1572864", "1,5 MB") +
      record("2009-03-09 10:00:01", "printed", stored("Plan.pdf"), "2048", "2 KB", "Büro") +
      record("2009-03-09 10:00:02", "deleted", "/tmp/<img src=x onerror=alert(1)>.exe", "5",
             "5 Byte");
  InsertComment(*ctx, mail, text, ol::olFormatHTML);
  const std::string html = reread(mail)->HTMLBody();
  // The comment table must sit in front of everything, even the mail's DOCTYPE.
  EXPECT_EQ(html.rfind("<table cellspacing=0 cellpadding=5 border=0 style='", 0), 0u);
  // The closing </table><br> leads straight into the mail's original document.
  EXPECT_NE(html.find("</table><br><!DOCTYPE html>"), std::string::npos);
  if (const char* out = std::getenv("QUILLBOX_RENDER_OUT")) writeFile(out, html);
}

}  // namespace
}  // namespace qb
