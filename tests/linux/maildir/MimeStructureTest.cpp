// The structure walk on its own: for each fixture mail, which leaves are the body, which are
// attachments (files, pictures the HTML shows, TNEF, attached messages) and which are neither
// (S/MIME envelopes and signatures, encrypted content, second renderings of the body).

#include <gmime/gmime.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "linux/common/GLibHandles.h"
#include "linux/maildir/GMimeInit.h"
#include "linux/maildir/MimeStructure.h"
#include "linux/maildir/MimeTestSupport.h"

namespace qb::maildir {
namespace {

using linux_::GObjectRef;
using mime::Slot;
using mime::Structure;

// The message in a fixture file as GMime parses it; null when it is no MIME message at all.
GObjectRef<GMimeMessage> parseFixture(const std::string& name) {
  ensureGMime();
  const std::string bytes = test::readFile(test::fixture(name));
  auto stream =
      GObjectRef<GMimeStream>::adopt(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
  auto parser = GObjectRef<GMimeParser>::adopt(g_mime_parser_new_with_stream(stream.get()));
  return GObjectRef<GMimeMessage>::adopt(g_mime_parser_construct_message(parser.get(), nullptr));
}

// A leaf of the message's tree: its part number as IMAP counts them ("1.2") and its container.
struct Leaf {
  std::string number;
  GMimeObject* object;
  GMimeMultipart* parent;
};

// Every leaf in document order; an attached message is one leaf, its inside is its own.
void collectLeaves(GMimeObject* object, GMimeMultipart* parent, const std::string& number,
                   std::vector<Leaf>& out) {
  if (!GMIME_IS_MULTIPART(object)) {
    out.push_back({number.empty() ? "1" : number, object, parent});
    return;
  }
  GMimeMultipart* mp = GMIME_MULTIPART(object);
  for (int i = 0; i < g_mime_multipart_get_count(mp); ++i) {
    const std::string child = std::to_string(i + 1);
    collectLeaves(g_mime_multipart_get_part(mp, i), mp,
                  number.empty() ? child : number + "." + child, out);
  }
}

bool isAttachment(const Leaf& leaf, const Structure& s) {
  return std::any_of(s.attachments.begin(), s.attachments.end(),
                     [&](const Slot& slot) { return slot.object == leaf.object; });
}

// What the walk made of a leaf; an attachment is named by what it is to the reader: "picture"
// for one with a Content-ID (the HTML shows it), "tnef" for winmail.dat, "message" for an
// attached message, else "file". "-" is neither body nor attachment.
std::string roleOf(const Leaf& leaf, const Structure& s) {
  GMimeObject* part = leaf.object;
  if (part == s.text.object) return "text";
  if (part == s.html.object) return "html";
  if (part == s.calendar.object) return "calendar";
  if (part == s.richText.object) return "rtf";
  if (!isAttachment(leaf, s)) return "-";
  if (GMIME_IS_MESSAGE_PART(part)) return "message";
  const char* name = g_mime_object_get_content_type_parameter(part, "name");
  GMimeContentType* type = g_mime_object_get_content_type(part);
  if ((name && g_ascii_strcasecmp(name, "winmail.dat") == 0) ||
      g_mime_content_type_is_type(type, "application", "ms-tnef")) {
    return "tnef";
  }
  if (g_mime_object_get_content_id(part)) return "picture";
  return "file";
}

struct Row {
  const char* fixture;
  const char* leaves;  // "part=role", in document order
  bool rtf;            // the body is rich text: its own part, or a TNEF attachment
};

const Row kRows[] = {
    {.fixture = "plain.eml", .leaves = "1=text", .rtf = false},
    {.fixture = "crlf.eml", .leaves = "1=text 2=file 3=file", .rtf = false},
    {.fixture = "alternative-two-attachments.eml",
     .leaves = "1.1=text 1.2=html 2=file 3=file",
     .rtf = false},
    // The picture beside the HTML in multipart/related is an attachment, never a body.
    {.fixture = "html-cid.eml", .leaves = "1.1=text 1.2=html 2=picture", .rtf = false},
    {.fixture = "alternative-related-pictures.eml",
     .leaves = "1.1=text 1.2.1=html 1.2.2=picture 2=file",
     .rtf = false},
    // Only the first rendering of each kind counts; text parts after the body (a calendar
    // too), named ones and those marked as attachment are files, and so is a second
    // alternative after the body.
    {.fixture = "renderings-and-text-files.eml",
     .leaves = "1.1=text 1.2=- 1.3=html 2=file 3=file 4=file 5.1=file 5.2=file 6=file",
     .rtf = false},
    {.fixture = "calendar-request.eml", .leaves = "1=text 2=calendar", .rtf = false},
    {.fixture = "rich-text.eml", .leaves = "1=rtf 2=file", .rtf = true},
    {.fixture = "tnef.eml", .leaves = "1=text 2=tnef", .rtf = true},
    {.fixture = "tnef-by-name.eml", .leaves = "1=text 2=tnef", .rtf = true},
    // An attached message is one attachment; its own parts are not the outer mail's.
    {.fixture = "attached-message.eml", .leaves = "1=text 2=message", .rtf = false},
    // The signature is the message's security, not a file; S/MIME data inside is a file.
    {.fixture = "smime-signed.eml", .leaves = "1=text 2=-", .rtf = false},
    {.fixture = "signed-with-attachments.eml",
     .leaves = "1.1=text 1.2=file 1.3=file 2=-",
     .rtf = false},
    {.fixture = "smime-encrypted.eml", .leaves = "1=-", .rtf = false},
    {.fixture = "pgp-encrypted.eml", .leaves = "1=- 2=-", .rtf = false},
    {.fixture = "filenames-rfc2231.eml", .leaves = "1=text 2=file 3=file", .rtf = false},
    {.fixture = "filenames-rfc2047.eml", .leaves = "1=text 2=file 3=file", .rtf = false},
    {.fixture = "damaged-base64.eml", .leaves = "1=text 2=file 3=file", .rtf = false},
    {.fixture = "unwritable-empty-base64.eml", .leaves = "1=text 2=file 3=file", .rtf = false},
    {.fixture = "unwritable-no-closing-boundary.eml", .leaves = "1=text 2=file", .rtf = false},
    // Read as far as it goes: a multipart without a boundary has no parts to sort.
    {.fixture = "malformed.eml", .leaves = "", .rtf = false},
    {.fixture = "not-mime.eml", .leaves = "", .rtf = false},
};

// One row per fixture: every leaf's role, and the attachments in document order, each in the
// container it sits in (removing or inserting next to one relies on it).
TEST(MimeStructure, SortsEveryLeafOfTheFixtureMails) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.fixture);
    auto message = parseFixture(row.fixture);
    GMimeObject* top = message ? g_mime_message_get_mime_part(message.get()) : nullptr;
    const Structure s = mime::walkStructure(top);
    std::vector<Leaf> leaves;
    if (top) collectLeaves(top, nullptr, "", leaves);

    std::string roles;
    std::vector<std::pair<GMimeObject*, GMimeMultipart*>> attachments;
    for (const Leaf& leaf : leaves) {
      roles += (roles.empty() ? "" : " ") + leaf.number + "=" + roleOf(leaf, s);
      if (isAttachment(leaf, s)) attachments.emplace_back(leaf.object, leaf.parent);
    }
    EXPECT_EQ(roles, row.leaves);
    EXPECT_EQ(s.rtf, row.rtf);

    std::vector<std::pair<GMimeObject*, GMimeMultipart*>> walked;
    for (const Slot& slot : s.attachments) walked.emplace_back(slot.object, slot.parent);
    EXPECT_EQ(walked, attachments);
  }
}

}  // namespace
}  // namespace qb::maildir
