/*
 * Checks TestMail by parsing its text back with GMime and comparing the result with what the mail
 * was built from. ParsedMail parses a byte string into a message, exposes its headers and top
 * content type, and walks the multipart tree depth first. For each leaf part, collect() records a
 * ReadPart holding its type, file name, disposition, content id and decoded content. The two tests
 * compare these readings: first against a mail with headers and three attachments, then against a
 * table of body layouts.
 */
#include "support/TestMail.h"

#include <gmime/gmime.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "linux/common/GLibHandles.h"

namespace qb::test {
namespace {

using linux_::GObjectRef;

// What GMime reads from one leaf part.
struct ReadPart {
  std::string type;
  std::string fileName;
  std::string disposition;
  std::string contentId;
  std::string content;  // decoded

  // Defaulted equality lets EXPECT_EQ compare whole vectors of parts.
  bool operator==(const ReadPart&) const = default;
};

// Prints the content's size rather than its bytes, so binary attachments stay readable in failure
// messages.
std::ostream& operator<<(std::ostream& out, const ReadPart& p) {
  return out << "{" << p.type << ", " << p.fileName << ", " << p.disposition << ", " << p.contentId
             << ", " << p.content.size() << " bytes}";
}

// GMime returns null for absent fields; these become "", matching TestAttachment's "" for no
// header.
std::string nonNull(const char* text) {
  return text ? text : "";
}

class ParsedMail {
 public:
  explicit ParsedMail(const std::string& bytes) {
    g_mime_init();
    auto stream = GObjectRef<GMimeStream>::adopt(
        g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
    auto parser = GObjectRef<GMimeParser>::adopt(g_mime_parser_new_with_stream(stream.get()));
    // This is null when parsing fails. Check parsed() first, since the other accessors assume a
    // message exists.
    message_ =
        GObjectRef<GMimeMessage>::adopt(g_mime_parser_construct_message(parser.get(), nullptr));
  }
  bool parsed() const { return message_.get() != nullptr; }
  std::string header(const char* name) const {
    return nonNull(g_mime_object_get_header(GMIME_OBJECT(message_.get()), name));
  }
  std::string messageId() const { return nonNull(g_mime_message_get_message_id(message_.get())); }
  std::string topType() const { return typeOf(g_mime_message_get_mime_part(message_.get())); }
  // The leaf parts in order, depth first.
  std::vector<ReadPart> leaves() const {
    std::vector<ReadPart> out;
    collect(g_mime_message_get_mime_part(message_.get()), out);
    return out;
  }

 private:
  static std::string typeOf(GMimeObject* object) {
    gchar* type = g_mime_content_type_get_mime_type(g_mime_object_get_content_type(object));
    std::string text = type;
    g_free(type);
    return text;
  }
  static void collect(GMimeObject* object, std::vector<ReadPart>& out) {
    if (GMIME_IS_MULTIPART(object)) {
      for (int i = 0; i < g_mime_multipart_get_count(GMIME_MULTIPART(object)); ++i)
        collect(g_mime_multipart_get_part(GMIME_MULTIPART(object), i), out);
      return;
    }
    // In a void function a failed ASSERT returns from collect only, so the part is left out and
    // the later comparison fails too.
    ASSERT_TRUE(GMIME_IS_PART(object));
    GMimePart* part = GMIME_PART(object);
    auto sink = GObjectRef<GMimeStream>::adopt(g_mime_stream_mem_new());
    // A part without content yields empty bytes. Writing through the data wrapper undoes the
    // transfer encoding, so the content compares with the original bytes.
    if (GMimeDataWrapper* content = g_mime_part_get_content(part))
      g_mime_data_wrapper_write_to_stream(content, sink.get());
    // The byte array belongs to sink and is copied into the string before sink is released.
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(sink.get()));
    out.push_back({typeOf(object), nonNull(g_mime_part_get_filename(part)),
                   nonNull(g_mime_object_get_disposition(object)),
                   nonNull(g_mime_part_get_content_id(part)),
                   std::string(reinterpret_cast<const char*>(bytes->data), bytes->len)});
  }

  GObjectRef<GMimeMessage> message_;
};

TEST(TestMail, HeadersBodyAndAttachmentsParseBackAsGiven) {
  std::string binary;
  // The values wrap through char, so many byte values appear. 300 bytes at 57 per 76-character
  // line give six base64 lines.
  for (int i = 0; i < 300; ++i) binary += static_cast<char>(i * 7);  // several base64 lines
  const TestMail mail{
      .from = "Anna Berger <anna@example.org>",
      .to = "Erika <erika@example.com>",
      .subject = "Quarterly figures",
      .date = "Mon, 09 Mar 2009 12:00:00 +0000",
      .messageId = "figures@example.org",
      .headers = "Sensitivity: Private\r\n",
      .text = "Hello,\r\nthe figures.",
      .attachments =
          {{.name = "figures.bin", .bytes = binary},
           {.name = "notes.txt", .bytes = "plain words", .type = "text/plain", .encoding = "7bit"},
           {.name = "logo.png",
            .bytes = "PNG",
            .type = "image/png",
            .disposition = "inline",
            .contentId = "logo@example.org"}},
  };
  // The mail converts to its text through operator std::string.
  ParsedMail parsed(mail);
  ASSERT_TRUE(parsed.parsed());
  EXPECT_EQ(parsed.header("From"), "Anna Berger <anna@example.org>");
  EXPECT_EQ(parsed.header("To"), "Erika <erika@example.com>");
  EXPECT_EQ(parsed.header("Subject"), "Quarterly figures");
  EXPECT_EQ(parsed.header("Date"), "Mon, 09 Mar 2009 12:00:00 +0000");
  EXPECT_EQ(parsed.header("Sensitivity"), "Private");
  EXPECT_EQ(parsed.messageId(), "figures@example.org");
  EXPECT_EQ(parsed.topType(), "multipart/mixed");
  // The text comes first, with no file name or disposition. The first attachment shows the
  // defaults of type, disposition and base64 encoding.
  EXPECT_EQ(
      parsed.leaves(),
      (std::vector<ReadPart>{{"text/plain", "", "", "", "Hello,\r\nthe figures."},
                             {"application/octet-stream", "figures.bin", "attachment", "", binary},
                             {"text/plain", "notes.txt", "attachment", "", "plain words"},
                             {"image/png", "logo.png", "inline", "logo@example.org", "PNG"}}));
}

TEST(TestMail, BodiesAloneBesideEachOtherAndWithRawParts) {
  struct Row {
    const char* what;
    TestMail mail;
    std::string topType;
    std::vector<ReadPart> leaves;
  };
  // A raw nested multipart with LF line ends and its own boundary "r"; only its HTML leaf shows up
  // in the leaves.
  const std::string related =
      "Content-Type: multipart/related; boundary=\"r\"\n\n--r\n"
      "Content-Type: text/html\n\n<p>Hallo</p>\n--r--\n";
  // The raw row has neither text nor HTML, so no body part precedes the raw part. Its empty
  // encoding sends "%PDF" as it is, without a header, and nameInType false leaves the file name to
  // Content-Disposition alone.
  const Row rows[] = {
      {.what = "a plain text alone, LF-ended and without charset",
       .mail =
           {.to = "", .subject = "Plain", .text = "Tuesday at ten.", .charset = "", .eol = "\n"},
       .topType = "text/plain",
       .leaves = {{"text/plain", "", "", "", "Tuesday at ten.\n"}}},
      {.what = "an HTML text alone",
       .mail = {.subject = "Html", .html = "<p>Hello</p>"},
       .topType = "text/html",
       .leaves = {{"text/html", "", "", "", "<p>Hello</p>\r\n"}}},
      {.what = "both as alternatives",
       .mail = {.subject = "Both", .text = "Hello", .html = "<p>Hello</p>"},
       .topType = "multipart/alternative",
       .leaves = {{"text/plain", "", "", "", "Hello"}, {"text/html", "", "", "", "<p>Hello</p>"}}},
      {.what = "a raw part before a file named only by its disposition",
       .mail = {.subject = "Raw",
                .attachments = {{.name = "a.pdf",
                                 .bytes = "%PDF",
                                 .type = "application/pdf",
                                 .encoding = "",
                                 .nameInType = false}},
                .parts = {related},
                .boundary = "b",
                .eol = "\n"},
       .topType = "multipart/mixed",
       .leaves = {{"text/html", "", "", "", "<p>Hallo</p>"},
                  {"application/pdf", "a.pdf", "attachment", "", "%PDF"}}},
  };
  // A single part's content keeps the line end after the text; in a multipart it belongs to the
  // boundary that follows.
  for (const Row& row : rows) {
    // Names the row in any failure message from the checks below.
    SCOPED_TRACE(row.what);
    ParsedMail parsed(row.mail);
    ASSERT_TRUE(parsed.parsed());
    EXPECT_EQ(parsed.topType(), row.topType);
    EXPECT_EQ(parsed.leaves(), row.leaves);
  }
}

}  // namespace
}  // namespace qb::test
