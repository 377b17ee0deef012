/*
 * Tests how MimeMessage picks a rich-text (RTF) body among a mail's parts, and that setting a new
 * body drops that RTF part while other attachments keep their bytes. It also tests that rtfToHtml
 * runs the external unrtf program and strips active content from its output, and how a missing,
 * hanging or failing converter is reported as PlatformError. ScopedPath points PATH at a temporary
 * directory, so a test decides which unrtf is found. richTextBesidePlain builds a
 * multipart/alternative message around the RTF taken from the fixture.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "host/platform/Error.h"
#include "linux/maildir/HtmlText.h"
#include "linux/maildir/MimeMessage.h"
#include "linux/maildir/MimeTestSupport.h"
#include "linux/maildir/RtfToHtml.h"
#include "support/TempDir.h"

namespace qb::maildir {
namespace {

using test::fixture;
using test::readFile;
using test::serialise;
using test::TempDir;
using test::writeFile;

// PATH for the life of the object, so that a test decides which unrtf the converter finds.
class ScopedPath {
 public:
  // Remembers PATH only if it is set, then overwrites it (the third argument 1 forces
  // replacement).
  explicit ScopedPath(const std::string& value) {
    if (const char* old = std::getenv("PATH")) old_ = old;
    setenv("PATH", value.c_str(), 1);
  }
  // Restores the old value, or unsets PATH when it was absent before, so a test never leaves
  // behind an empty PATH where there was none.
  ~ScopedPath() {
    if (old_)
      setenv("PATH", old_->c_str(), 1);
    else
      unsetenv("PATH");
  }

 private:
  // Empty when PATH was unset at construction.
  std::optional<std::string> old_;
};

std::string richText() {
  return readFile(fixture("rich-text.eml"));
}

// Replaces only the first occurrence and returns the text unchanged when `from` is absent. For
// example, "text/rtf" becomes "application/rtf" only in the first header that names it.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  auto at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The fixture's body as an alternative beside a plain rendering, as some mailers send it.
std::string richTextBesidePlain() {
  // value() throws std::bad_optional_access if the fixture has no RTF body, so the helper assumes
  // one.
  std::string rtf = MimeMessage::parseFile(fixture("rich-text.eml")).rtfBody().value();
  return "From: a@example.org\nSubject: Beside\nMIME-Version: 1.0\n"
         "Content-Type: multipart/alternative; boundary=\"alt\"\n\n--alt\n"
         "Content-Type: text/plain; charset=us-ascii\n\nOld plain text\n--alt\n"
         "Content-Type: text/rtf\n\n" +
         rtf + "\n--alt--\n";
}

TEST(RichTextBody, WhichPartsAreTheRichTextBody) {
  // One expected outcome per message. format is the value bodyFormat should give: 1 for plain
  // text, 2 for HTML (as the next test uses them) and 3 where rich text is the body.
  struct Row {
    const char* what;
    std::string bytes;
    int format;
    bool rtf;
    bool text;
    std::size_t attachments;
  };
  // The fourth row turns the RTF part into a plain part holding "Body" and opens a new named
  // application/rtf part after it. The .rtf file then counts as a second attachment beside the
  // PDF, not as the body.
  const Row rows[] = {
      {"text/rtf beside a PDF", richText(), 3, true, false, 1},
      {"application/rtf", replaced(richText(), "text/rtf", "application/rtf"), 3, true, false, 1},
      {"beside a plain rendering", richTextBesidePlain(), 3, true, true, 0},
      {"an attached .rtf document is no body",
       replaced(richText(), "Content-Type: text/rtf; charset=us-ascii\n",
                "Content-Type: text/plain\n\nBody\n\n--rtf-mixed\n"
                "Content-Type: application/rtf; name=\"Brief.rtf\"\n"),
       1, false, true, 2},
      {"TNEF carries its rich text inside the attachment", readFile(fixture("tnef.eml")), 3, false,
       true, 1},
  };
  for (const Row& row : rows) {
    // Labels any failure inside the loop with the row's description.
    SCOPED_TRACE(row.what);
    auto message = MimeMessage::parseBytes(row.bytes);
    EXPECT_EQ(message.bodyFormat(), row.format);
    EXPECT_EQ(message.rtfBody().has_value(), row.rtf);
    if (row.rtf) {
      // rfind with position 0 matches only at the start, so this checks that the body begins with
      // the RTF header.
      EXPECT_EQ(message.rtfBody()->rfind("{\\rtf1\\ansi", 0), 0u);
    }
    EXPECT_EQ(message.textBody().has_value(), row.text);
    EXPECT_EQ(message.attachmentCount(), row.attachments);
  }
}

TEST(RichTextBody, SettingTheBodyReplacesTheRichText) {
  const std::string html = "<p>Neu</p>";
  const std::string pdfPart = "Content-Type: application/pdf; name=\"Angebot.pdf\"";
  // Runs on the fixture as sent and on the alternative form, each once with an HTML body and once
  // with a text body.
  for (const std::string& bytes : {richText(), richTextBesidePlain()}) {
    for (bool asHtml : {true, false}) {
      // The first 60 bytes of the mail tell the two message shapes apart in a failure trace.
      SCOPED_TRACE(bytes.substr(0, 60) + (asHtml ? " as HTML" : " as text"));
      auto message = MimeMessage::parseBytes(bytes);
      if (asHtml)
        message.setHtmlBody(html);
      else
        message.setTextBody("Neu\n");
      std::string written = serialise(message);
      auto reread = MimeMessage::parseBytes(written);
      EXPECT_TRUE(reread.reproducible());
      EXPECT_FALSE(reread.rtfBody()) << "a stale rich-text rendering stayed";
      // Searches the raw output as well as the parsed result, so an RTF part the parser might skip
      // would still fail the test.
      EXPECT_EQ(written.find("\\rtf1"), std::string::npos);
      EXPECT_EQ(reread.bodyFormat(), asHtml ? 2 : 1);
      // After setHtmlBody("<p>Neu</p>") a plain-text rendering "Neu\n" is expected too.
      EXPECT_EQ(reread.textBody(), "Neu\n");
      if (asHtml) {
        EXPECT_EQ(reread.htmlBody(), html);
      }
      // The attachment keeps its bytes.
      auto pdf = bytes.find(pdfPart);
      // Only the first message shape holds the PDF part; the built alternative has none, so this
      // check is skipped for it.
      if (pdf != std::string::npos) {
        std::string tail = bytes.substr(pdf);
        // Cuts the PDF part from its header up to the next "--rtf-mixed" boundary; these bytes
        // must appear unchanged in the written mail.
        EXPECT_NE(written.find(tail.substr(0, tail.find("--rtf-mixed"))), std::string::npos);
        EXPECT_EQ(reread.attachments().at(0).fileName, "Angebot.pdf");
      }
    }
  }
}

// Goes from RTF to HTML and then to plain text. The expected lines include non-ASCII letters, so
// the characters must survive both steps.
TEST(RichTextBody, UnrtfConvertsTextAndFormatting) {
  std::string rtf = MimeMessage::parseFile(fixture("rich-text.eml")).rtfBody().value();
  std::string html = rtfToHtml(rtf);
  EXPECT_NE(html.find("<b>Angebot</b>"), std::string::npos) << html;
  std::string text = htmlToPlainText(html);
  for (const char* line : {"Sehr geehrter Herr Stone,", "anbei unser Angebot für die Wartung.",
                           "Mit freundlichen Grüßen", "Carla Weiß"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  }
}

// unrtf copies font names into its markup unchanged, so a crafted document can smuggle script
// into the HTML; pictures it would write beside the document.
TEST(RichTextBody, ConvertedHtmlCarriesNothingActive) {
  // The font name holds a quote and ">" that would close an attribute, then script and an onerror
  // handler; the \pict group carries picture data.
  std::string rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Ar\"><script>alert(1)</script><img src=x "
      "onerror=alert(2)><x y=\";}}\\f0 Hallo Welt\\par"
      "{\\pict\\pngblip\\picw10\\pich10 89504e470d0a1a0a}\\par}";
  std::string html = rtfToHtml(rtf);
  std::string lower = html;
  // Lower-cases the output so that tags and handlers are caught in any letter case.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(lower.find("<script"), std::string::npos) << html;
  EXPECT_EQ(lower.find("alert(1)"), std::string::npos) << html;
  EXPECT_EQ(lower.find("onerror"), std::string::npos) << html;
  EXPECT_NE(html.find("Hallo Welt"), std::string::npos);
  // The output must not name a picture file that unrtf would write.
  EXPECT_EQ(html.find("pict001"), std::string::npos) << "no picture file is referenced";
}

TEST(RichTextBody, StripActiveContent) {
  struct Row {
    const char* html;
    const char* expected;
  };
  // Worked cases: an unclosed script drops everything after it; single-quoted attributes come back
  // double-quoted; a script scheme hidden by entities, tabs or a leading space is still removed
  // with its attribute; a bare "<" in text becomes "&lt;", and "<br/>" is written "<br />".
  const Row rows[] = {
      {"<p class=\"a\">Text &amp; more</p>", "<p class=\"a\">Text &amp; more</p>"},
      {"a<script>alert(1)</script>b<SCRIPT src=x></SCRIPT>c", "abc"},
      {"a<script>never closed", "a"},
      {"<iframe src=\"https://x\">inner</iframe><object data=x>o</object><embed src=x>ok", "ok"},
      {"<img src=\"a.png\" onerror=\"alert(1)\" ONLOAD=x alt='a'>",
       "<img src=\"a.png\" alt=\"a\">"},
      {"<a href=\"javascript:alert(1)\">x</a>", "<a>x</a>"},
      {"<a href=\" jav&#x61;script&colon;alert(1)\">x</a>", "<a>x</a>"},
      {"<a href=\"java\tscript:x\">x</a><a href=\"VBScript:x\">y</a>", "<a>x</a><a>y</a>"},
      {"<img src=\"data:text/html;base64,PHNjcmlwdD4=\">", "<img>"},
      {"<a href=\"https://example.org/?a=1&amp;b=2\">ok</a>",
       "<a href=\"https://example.org/?a=1&amp;b=2\">ok</a>"},
      {"<div style=\"width:expression(alert(1))\">x</div><div style=\"color:red\">y</div>",
       "<div>x</div><div style=\"color:red\">y</div>"},
      {"<meta http-equiv=\"refresh\" content=\"0;url=https://x\"><base href=\"https://x/\">t", "t"},
      {"<!--[if IE]><script>alert(1)</script><![endif]-->t", "t"},
      {"<!DOCTYPE html><br/>1 < 2", "<!DOCTYPE html><br />1 &lt; 2"},
      {"<font face=\"Ar\" x=\">\">t</font>", "<font face=\"Ar\" x=\">\">t</font>"},
      // The named references for a tab and a line break, as browsers spell them.
      {"<a href=\"java&Tab;script:alert(1)\">x</a><a href=\"java&NewLine;script:x\">y</a>",
       "<a>x</a><a>y</a>"},
      // An SVG animation that would set a link to a script URL.
      {"<svg><animate attributeName=href values=\"0;javascript:alert(1)\" to=\"javascript:x\" "
       "from=\"https://x\"/></svg>",
       "<svg><animate attributeName=\"href\" from=\"https://x\" /></svg>"},
      // What a browser reads as the text of <style>, <title>, ... holds no tag, whether it is
      // read as text (HTML) or as markup (inside <svg>): a closing tag inside an attribute
      // must not end it, and a self-closed one must not open markup after it.
      {"<style><a title=\"</style><script>alert(1)</script>\"></style>t",
       "<style>&lt;a title=\"</style>\"></style>t"},
      {"<xmp><p title=\"</XMP ><img src=x onerror=alert(1)>\"></xmp>",
       "<xmp>&lt;p title=\"</xmp><img src=\"x\">\"></xmp>"},
      {"<svg><style/><img src=x onerror=alert(1)></svg>",
       "<svg><style />&lt;img src=x onerror=alert(1)>&lt;/svg>"},
      {"<style><!-- p { color: red } --></style><title>1 < 2</title>",
       "<style> p { color: red } --></style><title>1 &lt; 2</title>"},
      {"<xmp>-<!--->", "<xmp>-->"},
      // A quotation mark the sanitiser writes as "&quot;" reads the same the next time.
      {"<animate values='a:\"javascript:x\"'>", "<animate values=\"a:&quot;javascript:x&quot;\">"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.html);
    EXPECT_EQ(stripActiveContent(row.html), row.expected);
    // Feeding the expected output back in must give it unchanged, so the sanitiser's output is a
    // fixed point.
    EXPECT_EQ(stripActiveContent(row.expected), row.expected) << "a second pass changes it";
  }
}

TEST(RichTextBody, AMissingHangingOrFailingConverterIsAnError) {
  // An empty temporary directory as PATH means no unrtf can be found.
  TempDir bin;
  ScopedPath path(bin.path().string());
  try {
    rtfToHtml("{\\rtf1 x}");
    ADD_FAILURE() << "converted without unrtf";
  } catch (const PlatformError& e) {
    // A missing program is reported as ErrFileNotFound, with "unrtf" in the message.
    EXPECT_EQ(e.number(), ErrFileNotFound);
    EXPECT_NE(std::string(e.what()).find("unrtf"), std::string::npos) << e.what();
  }

  // Stand-ins for a converter that hangs on a crafted document and one that fails.
  writeFile(bin / "unrtf", "#!/bin/sh\nexec sleep 30\n");
  ::chmod((bin / "unrtf").c_str(), 0700);
  auto start = std::chrono::steady_clock::now();
  // The script sleeps 30 seconds; with a 200 ms limit the call must throw.
  EXPECT_THROW(rtfToHtml("{\\rtf1 x}", std::chrono::milliseconds(200)), PlatformError);
  // Returning well under the script's 30-second sleep shows the timeout ends the wait.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

  // Exits with 3 after writing to stderr; the error text must carry both the exit code and that
  // stderr line.
  writeFile(bin / "unrtf", "#!/bin/sh\necho 'broken document' >&2\nexit 3\n");
  try {
    rtfToHtml("{\\rtf1 x}");
    ADD_FAILURE() << "a failing converter gave a result";
  } catch (const PlatformError& e) {
    EXPECT_NE(std::string(e.what()).find("(exit code 3): broken document"), std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace qb::maildir
