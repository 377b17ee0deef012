#include <gtest/gtest.h>

#include <string>

#include "linux/maildir/MimeMessage.h"
#include "linux/maildir/MimeTestSupport.h"
#include "support/TempDir.h"

namespace qb::maildir {
namespace {

// Written out rather than built: the rows give the part's content as it is sent, damage and all.
std::string withPart(const std::string& encoding, const std::string& content) {
  return "From: a@example.org\nSubject: x\nMIME-Version: 1.0\n"
         "Content-Type: multipart/mixed; boundary=b\n\n"
         "--b\nContent-Type: text/plain\n\nbody\n"
         "--b\nContent-Type: application/pdf; name=a.pdf\n"
         "Content-Disposition: attachment; filename=a.pdf\n"
         "Content-Transfer-Encoding: " +
         encoding + "\n\n" + content + "\n--b--\n";
}

// Content that a lenient decoder would turn into something else is told apart from sound
// content, however it is laid out in lines.
TEST(MimeDecodeCheck, Base64DecodesCleanlyOnlyWhenWhole) {
  struct Row {
    const char* encoding;
    const char* content;
    bool clean;
  };
  const Row rows[] = {
      {"base64", "SGVsbG8sIHdvcmxkIQ==", true},
      {"base64", "SGVsbG8s\nIHdvcmxk\r\nIQ==  ", true},
      {"base64", "SGVsbG8sIHdvcmxkIQ=", false},   // padding cut short
      {"base64", "SGVsbG8sIHdvcmxkIQ", false},    // no padding, length not whole
      {"base64", "SGVsbG8s!HdvcmxkIQ==", false},  // a character outside the alphabet
      {"base64", "SGVs=G8sIHdvcmxkIQ==", false},  // padding in the middle
      {"base64", "SGVsbG8sIHdvcmxk====", false},  // too much padding
      {"base64", "", true},
      {"quoted-printable", "caf=C3=A9 =ZZ broken escape", true},
      {"7bit", "plain text", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.encoding) + ": " + row.content);
    auto message = MimeMessage::parseBytes(withPart(row.encoding, row.content));
    ASSERT_EQ(message.attachments().size(), 1u);
    EXPECT_EQ(message.attachmentDecodesCleanly(0), row.clean);
  }
}

TEST(MimeDecodeCheck, FixtureWithADamagedPartNamesOnlyThatOne) {
  auto message = MimeMessage::parseFile(test::testData("mime/damaged-base64.eml"));
  ASSERT_EQ(message.attachments().size(), 2u);
  EXPECT_EQ(message.attachments()[0].fileName, "damaged.pdf");
  EXPECT_FALSE(message.attachmentDecodesCleanly(0));
  EXPECT_TRUE(message.attachmentDecodesCleanly(1));
  // Asking twice reads the same: the part's own stream is left where it was.
  EXPECT_TRUE(message.attachmentDecodesCleanly(1));
  test::TempDir dir;
  message.saveAttachment(1, dir / "sound.pdf");
  EXPECT_EQ(test::readFile(dir / "sound.pdf").substr(0, 5), "%PDF-");
}

}  // namespace
}  // namespace qb::maildir
