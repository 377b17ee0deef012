#include "linux/maildir/MimeMessage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/platform/Error.h"
#include "support/TempDir.h"

namespace qb::maildir {
namespace {

using test::readFile;
using test::TempDir;
using test::testData;
using test::writeFile;

std::string fixture(const std::string& name) {
  return testData("mime/" + name);
}

std::string serialise(const MimeMessage& message) {
  TempDir dir;
  message.writeTo(dir / "out.eml");
  return readFile(dir / "out.eml");
}

// The bytes of `text` without the range that starts at the line `from` and ends before the next
// line starting with `boundary` (the MIME part between two delimiters).
std::string withoutPart(const std::string& text, const std::string& from,
                        const std::string& boundary) {
  auto start = text.find(from);
  EXPECT_NE(start, std::string::npos) << from;
  if (start == std::string::npos) return text;
  auto end = text.find(boundary, start + from.size());
  EXPECT_NE(end, std::string::npos) << boundary;
  return text.substr(0, start) + text.substr(end);
}

bool hasBareLf(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return true;
  }
  return false;
}

const std::vector<std::string> kGoodFixtures = {
    "plain.eml",
    "html-cid.eml",
    "alternative-two-attachments.eml",
    "attached-message.eml",
    "smime-signed.eml",
    "smime-encrypted.eml",
    "tnef.eml",
    "filenames-rfc2231.eml",
    "filenames-rfc2047.eml",
    "crlf.eml",
    "calendar-request.eml",
};

TEST(MimeMessageRoundTrip, UntouchedMessagesAreReproducedByteForByte) {
  for (const auto& name : kGoodFixtures) {
    SCOPED_TRACE(name);
    std::string original = readFile(fixture(name));
    auto message = MimeMessage::parseFile(fixture(name));
    EXPECT_TRUE(message.reproducible());
    EXPECT_FALSE(message.modified());
    EXPECT_EQ(serialise(message), original);
  }
}

// A changed header makes GMime serialise the whole tree itself (no copy of the file); every
// other byte must still be the original one.
TEST(MimeMessageRoundTrip, ChangingOneHeaderKeepsEveryOtherByte) {
  for (const auto& name : kGoodFixtures) {
    SCOPED_TRACE(name);
    std::string original = readFile(fixture(name));
    auto message = MimeMessage::parseFile(fixture(name));
    message.setHeader("X-Quillbox", "swapped");
    ASSERT_TRUE(message.modified());
    std::string written = serialise(message);
    std::string eol = name == "crlf.eml" ? "\r\n" : "\n";
    std::string line = "X-Quillbox: swapped" + eol;
    auto at = written.find(line);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(written.substr(0, at) + written.substr(at + line.size()), original);
  }
}

TEST(MimeMessageRoundTrip, ParseBytesMatchesParseFile) {
  std::string original = readFile(fixture("alternative-two-attachments.eml"));
  auto message = MimeMessage::parseBytes(original);
  EXPECT_TRUE(message.reproducible());
  message.setSubject("Other subject");
  std::string written = serialise(message);
  EXPECT_NE(written.find("Subject: Other subject\n"), std::string::npos);
  EXPECT_EQ(written.substr(written.find("MIME-Version")),
            original.substr(original.find("MIME-Version")));
}

TEST(MimeMessageMalformed, IsReadButNeverRewritten) {
  std::string original = readFile(fixture("malformed.eml"));
  auto message = MimeMessage::parseFile(fixture("malformed.eml"));
  EXPECT_FALSE(message.reproducible());
  auto problems = message.problems();
  ASSERT_FALSE(problems.empty());
  auto mentions = [&](const std::string& text) {
    return std::any_of(problems.begin(), problems.end(),
                       [&](const std::string& p) { return p.find(text) != std::string::npos; });
  };
  EXPECT_TRUE(mentions("multipart without boundary"));
  EXPECT_TRUE(mentions("invalid header name"));
  EXPECT_EQ(message.subject(), "Broken message");
  // Untouched, it is handed on as it came; changed, it is refused.
  EXPECT_EQ(serialise(message), original);
  message.setSubject("changed");
  TempDir dir;
  EXPECT_THROW(message.writeTo(dir / "out.eml"), PlatformError);
  EXPECT_FALSE(std::filesystem::exists(dir / "out.eml"));
}

TEST(MimeMessageMalformed, NotAMessageAtAll) {
  auto message = MimeMessage::parseBytes(std::string("\0\1\2 binary junk", 15));
  EXPECT_FALSE(message.problems().empty() && message.reproducible() &&
               !message.header("From").empty());
  EXPECT_NO_THROW(message.attachments());
}

TEST(MimeMessageMalformed, MissingFileThrowsFileNotFound) {
  try {
    MimeMessage::parseFile("/nonexistent/quillbox/mail.eml");
    FAIL() << "no exception";
  } catch (const PlatformError& e) {
    EXPECT_EQ(e.number(), 53);
  }
}

TEST(MimeMessageHeaders, ReadDecodedAndWrite) {
  auto message = MimeMessage::parseFile(fixture("plain.eml"));
  EXPECT_EQ(message.subject(), "Plain text only");
  EXPECT_EQ(message.header("Message-ID"), "<plain-1@example.org>");
  EXPECT_EQ(message.header("X-Missing"), "");
  EXPECT_EQ(message.from().name, "Anna Berger");
  EXPECT_EQ(message.from().address, "anna@example.org");
  auto to = message.to();
  ASSERT_EQ(to.size(), 2u);
  EXPECT_EQ(to[0].name, "Bob Stone");
  EXPECT_EQ(to[1].address, "carol@example.com");
  ASSERT_EQ(message.cc().size(), 1u);
  EXPECT_EQ(message.cc()[0].name, "Dieter, Müller");
  EXPECT_TRUE(message.bcc().empty());
  ASSERT_TRUE(message.date().has_value());
  EXPECT_EQ(*message.date(), 1796116500);  // 2026-12-01 09:15:00 UTC

  auto html = MimeMessage::parseFile(fixture("html-cid.eml"));
  EXPECT_EQ(html.subject(), "Bild im Text – HTML");
  EXPECT_EQ(html.header("Subject"), "Bild im Text – HTML");
}

TEST(MimeMessageHeaders, SetRecipientsAndRemoveHeader) {
  auto message = MimeMessage::parseFile(fixture("plain.eml"));
  message.setRecipients({{"Eva Öz", "eva@example.org"}}, {}, {{"", "hidden@example.org"}});
  message.removeHeader("Message-ID");
  message.setSubject("Grüße");
  auto reread = MimeMessage::parseBytes(serialise(message));
  ASSERT_EQ(reread.to().size(), 1u);
  EXPECT_EQ(reread.to()[0].name, "Eva Öz");
  EXPECT_EQ(reread.to()[0].address, "eva@example.org");
  EXPECT_TRUE(reread.cc().empty());
  ASSERT_EQ(reread.bcc().size(), 1u);
  EXPECT_EQ(reread.bcc()[0].address, "hidden@example.org");
  EXPECT_EQ(reread.header("Message-ID"), "");
  EXPECT_EQ(reread.subject(), "Grüße");
  EXPECT_EQ(*reread.textBody(), *MimeMessage::parseFile(fixture("plain.eml")).textBody());
}

TEST(MimeMessageHeaders, UnchangedRecipientsKeepTheirBytes) {
  auto message = MimeMessage::parseFile(fixture("plain.eml"));
  message.setRecipients(message.to(), message.cc(), message.bcc());
  EXPECT_FALSE(message.modified());
}

}  // namespace
}  // namespace qb::maildir
