/*
 * Checks how MimeMessage reads and rebuilds message bodies: the message class taken from fixtures
 * and from generated calendar mails, the body format code and the text and HTML bodies, the
 * HTML-to-plain-text renderer, and the body setters. Each setter test serialises the edited
 * message and parses those bytes again, so its checks cover what is written rather than what is
 * held in memory. A local `calendar` helper builds single-part calendar messages, so the class can
 * be checked for each METHOD and PARTSTAT pair.
 */
#include <gtest/gtest.h>

#include <string>

#include "linux/maildir/HtmlText.h"
#include "linux/maildir/MimeMessage.h"
#include "linux/maildir/MimeTestSupport.h"
#include "support/TempDir.h"
#include "support/TestMail.h"

namespace qb::maildir {
namespace {

using test::readFile;
using test::TempDir;
using test::testData;

using test::fixture;
using test::serialise;

// A calendar-only message; the attendee line is folded as calendar programs do.
MimeMessage calendar(const std::string& method, const std::string& partstat) {
  // The ATTENDEE line is folded with CRLF plus a leading space, while every other line ends in a
  // bare LF. PARTSTAT therefore sits on the continuation line, and the REPLY rows can only pass if
  // the folded line is joined again before it is read.
  std::string ical = "BEGIN:VCALENDAR\nMETHOD:" + method +
                     "\nBEGIN:VEVENT\nATTENDEE;CN=\"Bob Stone\";ROLE=REQ-PARTICIPANT;\r\n"
                     " PARTSTAT=" +
                     partstat +
                     ":mailto:bob@example.com\n"
                     "END:VEVENT\nEND:VCALENDAR\n";
  // The calendar is the whole body (the only Content-Type is text/calendar), not an attachment;
  // the next test covers the attachment case.
  return MimeMessage::parseBytes(
      "From: a@example.org\nSubject: Termin\nMIME-Version: 1.0\n"
      "Content-Type: text/calendar; charset=utf-8\n\n" +
      ical);
}

// Fixture rows come first, then generated calendars. METHOD picks the class, and for REPLY the
// PARTSTAT picks the response kind: REPLY with DECLINED gives Resp.Neg. PUBLISH has no meeting
// class and falls back to IPM.Note.
TEST(MimeBody, MessageClass) {
  struct Row {
    const char* file;
    const char* cls;
  };
  const Row rows[] = {
      {"plain.eml", "IPM.Note"},
      {"html-cid.eml", "IPM.Note"},
      {"tnef.eml", "IPM.Note"},
      {"attached-message.eml", "IPM.Note"},
      {"smime-signed.eml", "IPM.Note.SMIME.MultipartSigned"},
      {"smime-encrypted.eml", "IPM.Note.SMIME"},
      {"calendar-request.eml", "IPM.Schedule.Meeting.Request"},
  };
  for (const auto& row : rows) {
    // Adds the file name to any failure raised inside this loop pass, since the rows share one
    // EXPECT line.
    SCOPED_TRACE(row.file);
    EXPECT_EQ(MimeMessage::parseFile(fixture(row.file)).messageClass(), row.cls);
  }
  struct CalendarRow {
    const char* method;
    const char* partstat;
    const char* cls;
  };
  const CalendarRow calendars[] = {
      {"REQUEST", "NEEDS-ACTION", "IPM.Schedule.Meeting.Request"},
      {"CANCEL", "NEEDS-ACTION", "IPM.Schedule.Meeting.Canceled"},
      {"REPLY", "ACCEPTED", "IPM.Schedule.Meeting.Resp.Pos"},
      {"REPLY", "DECLINED", "IPM.Schedule.Meeting.Resp.Neg"},
      {"REPLY", "TENTATIVE", "IPM.Schedule.Meeting.Resp.Tent"},
      {"PUBLISH", "NEEDS-ACTION", "IPM.Note"},
  };
  for (const auto& row : calendars) {
    SCOPED_TRACE(std::string(row.method) + " " + row.partstat);
    EXPECT_EQ(calendar(row.method, row.partstat).messageClass(), row.cls);
  }
}

// A text/calendar part with method=REQUEST is still only an attachment here, so the class stays
// IPM.Note and the part is counted among the attachments.
TEST(MimeBody, AnAttachedCalendarFileIsNoInvitation) {
  auto message = MimeMessage::parseBytes(
      test::TestMail{.from = "a@example.org",
                     .to = "",
                     .text = "See the file.",
                     .charset = "",
                     .attachments = {{.name = "invite.ics",
                                      .bytes = "BEGIN:VCALENDAR\nMETHOD:REQUEST\nEND:VCALENDAR",
                                      .type = "text/calendar; method=REQUEST",
                                      .encoding = "",
                                      .nameInType = false}},
                     .boundary = "b",
                     .eol = "\n"});
  EXPECT_EQ(message.messageClass(), "IPM.Note");
  EXPECT_EQ(message.attachments().size(), 1u);
}

// Each row pairs a fixture with its expected format code and with whether a text and an HTML body
// are found. The encrypted fixture yields neither body and code 0.
TEST(MimeBody, BodyFormatAndTexts) {
  struct Row {
    const char* file;
    int format;
    bool hasText;
    bool hasHtml;
  };
  const Row rows[] = {
      {"plain.eml", 1, true, false},
      {"html-cid.eml", 2, true, true},
      {"alternative-two-attachments.eml", 2, true, true},
      {"tnef.eml", 3, true, false},
      {"smime-signed.eml", 1, true, false},
      {"smime-encrypted.eml", 0, false, false},
      {"calendar-request.eml", 1, true, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    auto message = MimeMessage::parseFile(fixture(row.file));
    EXPECT_EQ(message.bodyFormat(), row.format);
    EXPECT_EQ(message.textBody().has_value(), row.hasText);
    EXPECT_EQ(message.htmlBody().has_value(), row.hasHtml);
  }
  auto mixed = MimeMessage::parseFile(fixture("alternative-two-attachments.eml"));
  // The bodies come back decoded to UTF-8 ("Grüße"), each ending with its final newline.
  EXPECT_EQ(*mixed.textBody(), "Please find the report attached.\nGrüße\n");
  EXPECT_EQ(*mixed.htmlBody(), "<p>Please find the <b>report</b> attached.</p>\n");
  EXPECT_EQ(*MimeMessage::parseFile(fixture("plain.eml")).textBody(),
            "Hello Bob,\n\njust a plain note.  Trailing spaces stay.   \nGrüße, Anna\n");
  // A message built from nothing has no body and reports the same code 0 as the encrypted fixture.
  EXPECT_EQ(MimeMessage::createNew().bodyFormat(), 0);
}

TEST(MimeBody, HtmlRendersAsOutlooksPlainText) {
  struct Row {
    const char* html;
    const char* text;
  };
  // Traced rules: each <br> gives one newline, so three give "\n\n\n". A paragraph or heading ends
  // in a blank line, and empty paragraphs add none. Whitespace collapses except inside <pre>. A
  // link whose text differs from its href gets the decoded href in angle brackets. A stray & or <
  // stays literal. An unclosed tag is dropped. Tag names match in any case. Non-empty output
  // always ends in one newline.
  const Row rows[] = {
      {"", ""},
      {"Hello", "Hello\n"},
      {"a<br><br><br>b", "a\n\n\nb\n"},
      {"<html><head><title>T</title><style>p{color:red}</style></head>"
       "<body><p>First   paragraph\nwrapped</p><p>Second</p></body></html>",
       "First paragraph wrapped\n\nSecond\n"},
      {"<div>one</div><div>two</div>line<br>break<br/>end", "one\ntwo\nline\nbreak\nend\n"},
      {"See <a href=\"https://example.org/x?a=1&amp;b=2\">the page</a> now.",
       "See the page <https://example.org/x?a=1&b=2> now.\n"},
      {"<a href=\"https://example.org\">https://example.org</a>", "https://example.org\n"},
      {"<a href='mailto:anna@example.org'>Anna</a>", "Anna <mailto:anna@example.org>\n"},
      {"<h1>Title</h1>Text", "Title\n\nText\n"},
      {"<ul><li>a</li><li>b</li></ul>", "a\nb\n"},
      {"<table><tr><td>1</td><td>2</td></tr><tr><td>3</td><td>4</td></tr></table>", "1\t2\n3\t4\n"},
      {"Gr&uuml;&szlig;e &amp; &lt;Tags&gt; &#8364; &#x41;&nbsp;B", "Grüße & <Tags> € A B\n"},
      {"<pre>a  b\n  c</pre>", "a  b\n  c\n"},
      {"x<!-- <p>hidden</p> -->y<script>var a = '<p>';</script>z", "xyz\n"},
      {"<p>a</p><p></p><p></p><p>b</p>", "a\n\nb\n"},
      {"AT&T", "AT&T\n"},
      {"1 < 2 and <b>3</b> > 2", "1 < 2 and 3 > 2\n"},
      {"<P>Upper</P><SCRIPT>x</SCRIPT><Br>case", "Upper\n\n\ncase\n"},
      {"unclosed <b", "unclosed\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.html);
    EXPECT_EQ(htmlToPlainText(row.html), row.text);
  }
}

// The four fixtures differ in layout. After the HTML is set, each one must carry both bodies,
// format code 2, the plain text rendered from that HTML, and every attachment it had before.
TEST(MimeBody, SetHtmlBodyRegeneratesThePlainAlternative) {
  const std::string html = "<p>Neuer <a href=\"https://example.org\">Link</a></p><p>Zeile 2</p>";
  const std::string plain = "Neuer Link <https://example.org>\n\nZeile 2\n";
  for (const char* file :
       {"plain.eml", "alternative-two-attachments.eml", "html-cid.eml", "tnef.eml"}) {
    SCOPED_TRACE(file);
    auto message = MimeMessage::parseFile(fixture(file));
    auto attachmentsBefore = message.attachments().size();
    message.setHtmlBody(html);
    auto reread = MimeMessage::parseBytes(serialise(message));
    // The edited message must still be reproducible, so writing it again is not refused.
    EXPECT_TRUE(reread.reproducible());
    EXPECT_EQ(reread.htmlBody(), html);
    EXPECT_EQ(reread.textBody(), plain);
    EXPECT_EQ(reread.bodyFormat(), 2);
    EXPECT_EQ(reread.attachments().size(), attachmentsBefore);
  }
}

TEST(MimeBody, SetTextBodyReplacesOnlyThePlainPart) {
  std::string original = readFile(fixture("alternative-two-attachments.eml"));
  auto message = MimeMessage::parseFile(fixture("alternative-two-attachments.eml"));
  message.setTextBody("Neuer Text\n");
  std::string written = serialise(message);
  auto reread = MimeMessage::parseBytes(written);
  EXPECT_EQ(reread.textBody(), "Neuer Text\n");
  EXPECT_EQ(reread.htmlBody(), message.htmlBody());
  // Everything from the HTML part's delimiter line to the end must match the original byte for
  // byte, so the HTML part and whatever follows it are copied unchanged.
  auto tail = original.substr(original.find("--alt-2\nContent-Type: text/html"));
  EXPECT_EQ(written.substr(written.size() - tail.size()), tail);
}

// A body that holds a NUL byte (malformed mail does) keeps what follows it when it is set.
TEST(MimeBody, ABodyKeepsWhatFollowsANulByte) {
  // The explicit lengths keep the NUL inside the string; the const char* constructor would stop at
  // it. Worked count: "Vorher" (6) + NUL (1) + "nachher\n" (8) = 15, and "<p>Vorher" (9) + 1 +
  // "nachher</p>" (11) = 21.
  const std::string text("Vorher\0nachher\n", 15);
  const std::string html("<p>Vorher\0nachher</p>", 21);
  auto plain = MimeMessage::parseFile(fixture("plain.eml"));
  plain.setTextBody(text);
  EXPECT_EQ(MimeMessage::parseBytes(serialise(plain)).textBody(), text);
  auto rich = MimeMessage::parseFile(fixture("alternative-two-attachments.eml"));
  rich.setHtmlBody(html);
  EXPECT_EQ(MimeMessage::parseBytes(serialise(rich)).htmlBody(), html);
}

TEST(MimeBody, NewMessageIsWritable) {
  TempDir dir;
  test::writeFile(dir / "a.pdf", "%PDF-1.4\n");
  auto message = MimeMessage::createNew();
  message.setSubject("Neu");
  message.setRecipients({{"Bob", "bob@example.com"}}, {}, {});
  // The attachment is read from the temporary file. It is added before the text body, so the order
  // of these setters does not decide the layout that is checked below.
  message.addAttachment(dir / "a.pdf", 0);
  message.setTextBody("Hallo\n");
  auto reread = MimeMessage::parseBytes(serialise(message));
  EXPECT_TRUE(reread.reproducible());
  EXPECT_EQ(reread.subject(), "Neu");
  EXPECT_EQ(reread.textBody(), "Hallo\n");
  ASSERT_EQ(reread.attachments().size(), 1u);
  EXPECT_EQ(reread.attachments()[0].fileName, "a.pdf");
  EXPECT_EQ(reread.attachments()[0].mimeType, "application/pdf");
  // The attachment does not change the format code; a text-only body still reads as 1.
  EXPECT_EQ(reread.bodyFormat(), 1);
}

}  // namespace
}  // namespace qb::maildir
