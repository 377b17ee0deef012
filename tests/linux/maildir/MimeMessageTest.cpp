#include "linux/maildir/MimeMessage.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/platform/Error.h"
#include "linux/maildir/MimeTestSupport.h"
#include "support/TempDir.h"

namespace qb::maildir {
namespace {

using test::readFile;
using test::TempDir;
using test::testData;
using test::writeFile;

using test::fixture;
using test::serialise;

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

// A message given as bytes (no file behind it) rewrites the same way.
TEST(MimeMessageRoundTrip, MessageFromBytesKeepsItsBytesWhenTheSubjectChanges) {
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

// Whether a message may be rewritten is decided by its bytes, not by how sound it looks.
TEST(MimeMessageMalformed, ReproducibilityTable) {
  const std::string head =
      "From: a@example.org\nSubject: x\nMIME-Version: 1.0\n"
      "Content-Type: multipart/mixed; boundary=b\n\n";
  struct Row {
    std::string bytes;
    bool reproducible;
    const char* problem;
  };
  const Row rows[] = {
      {head + "--b\nContent-Type: text/plain\n\nhi\n--b--\n", true, ""},
      {head + "--b\nContent-Type: text/plain\n\nhi\n", false, "truncated message"},
      {"From: a@example.org\r\nSubject: x\n" + head.substr(head.find("MIME")) +
           "--b\nContent-Type: text/plain\n\nhi\n--b--\n",
       false, "GMime does not write the message back byte for byte"},
      {head + "--b\r\nContent-Type: text/plain\r\n\r\nhi\r\n--b--\n", false,
       "GMime does not write the message back byte for byte"},
      // An inner multipart whose delimiter lines match the outer one's: with a part cut out, the
      // outer closing line would end the inner part, and the mail would read otherwise.
      {head + "--b\nContent-Type: multipart/alternative; boundary=a\n\n--a\n" +
           "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\n" +
           "inner\n--a\nContent-Type: x/y\n\nz\n--b--\n",
       false, "a multipart repeats the boundary of a part around it"},
      {head + "--b\nContent-Type: multipart/mixed; boundary=b2\n\n--b2\n" +
           "Content-Type: text/plain\n\nhi\n--b2--\n\n--b--\n",
       true, ""},
      // A line that begins with its colon is kept as a header without a name, but only where
      // another header came first: once the headers above it go with a removed attachment, the
      // mail written would no longer read as a mail.
      {"Content-Type: application/pdf\n:x=1\n\nJVBERi0=\n", false, "a header has no name"},
      {head + "--b\nContent-Type: text/plain\n: x\n\nhi\n--b--\n", false, "a header has no name"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.bytes);
    auto message = MimeMessage::parseBytes(row.bytes);
    EXPECT_EQ(message.reproducible(), row.reproducible);
    auto problems = message.problems();
    if (row.reproducible) {
      EXPECT_TRUE(problems.empty());
    } else {
      EXPECT_TRUE(std::any_of(problems.begin(), problems.end(), [&](const std::string& p) {
        return p.find(row.problem) != std::string::npos;
      })) << (problems.empty() ? "no problem" : problems.front());
    }
    // A change is refused on a message that cannot be reproduced, even when the check had not
    // been asked for before the change.
    auto changed = MimeMessage::parseBytes(row.bytes);
    changed.setHeader("X-Test", "1");
    TempDir dir;
    if (row.reproducible) {
      EXPECT_NO_THROW(changed.writeTo(dir / "out.eml"));
    } else {
      EXPECT_THROW(changed.writeTo(dir / "out.eml"), PlatformError);
    }
  }
}

TEST(MimeMessageMalformed, NotAMessageAtAll) {
  for (const std::string& bytes : {std::string("\0\1\2 binary junk", 15), std::string(),
                                   std::string("just a line of text\n")}) {
    auto message = MimeMessage::parseBytes(bytes);
    EXPECT_FALSE(message.reproducible());
    auto problems = message.problems();
    EXPECT_NE(std::find(problems.begin(), problems.end(), "not a MIME message"), problems.end());
    EXPECT_TRUE(message.attachments().empty());
    EXPECT_EQ(message.bodyFormat(), 0);
    EXPECT_EQ(serialise(message), bytes);
  }
}

TEST(MimeMessageMalformed, MissingFileThrowsFileNotFound) {
  try {
    MimeMessage::parseFile("/nonexistent/quillbox/mail.eml");
    FAIL() << "no exception";
  } catch (const PlatformError& e) {
    EXPECT_EQ(e.number(), ErrFileNotFound);
  }
}

// A FIFO or a directory where a mail file was listed is refused at once, never waited on.
TEST(MimeMessageMalformed, NoRegularFileIsRefusedWithoutBlocking) {
  TempDir dir;
  const auto fifo = dir / "1700000001.M1P1Q1.host:2,S";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directories(dir / "1700000002.M2P1Q1.host:2,S");
  for (const auto& path : {fifo, dir / "1700000002.M2P1Q1.host:2,S"}) {
    try {
      MimeMessage::parseFile(path);
      FAIL() << "no exception: " << path;
    } catch (const PlatformError& e) {
      EXPECT_NE(std::string(e.what()).find(path.filename().string()), std::string::npos)
          << e.what();
    }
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

TEST(MimeMessageRoundTrip, WritesToAPipe) {
  std::string original = readFile(fixture("crlf.eml"));
  auto message = MimeMessage::parseFile(fixture("crlf.eml"));
  message.setSubject("Piped");
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string received;
  std::thread reader([&] {
    char buffer[512];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) received.append(buffer, n);
  });
  message.writeTo(fds[1]);
  close(fds[1]);
  reader.join();
  close(fds[0]);
  EXPECT_NE(received.find("Subject: Piped\r\n"), std::string::npos);
  EXPECT_EQ(received.substr(received.find("Date:")), original.substr(original.find("Date:")));
}

// Untouched parts are read from the original file until the message is gone, so that file
// must never be the target.
TEST(MimeMessageRoundTrip, NeverWritesOverItsOwnFile) {
  TempDir dir;
  std::string original = readFile(fixture("alternative-two-attachments.eml"));
  writeFile(dir / "mail.eml", original);
  auto message = MimeMessage::parseFile(dir / "mail.eml");
  message.setSubject("Changed");
  int fd = open((dir / "mail.eml").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  EXPECT_THROW(message.writeTo(fd), PlatformError);
  close(fd);
  EXPECT_THROW(message.saveAttachment(0, dir / "mail.eml"), PlatformError);
  EXPECT_EQ(readFile(dir / "mail.eml"), original);

  // Writing to its path replaces the file, and the message stays readable from the old one.
  message.writeTo(dir / "mail.eml");
  message.saveAttachment(1, dir / "data.csv");
  EXPECT_EQ(readFile(dir / "data.csv"), "id,value\n1,42\n2,43\n");
  EXPECT_EQ(MimeMessage::parseFile(dir / "mail.eml").subject(), "Changed");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

TEST(MimeMessageHeaders, UnchangedRecipientsKeepTheirBytes) {
  auto message = MimeMessage::parseFile(fixture("plain.eml"));
  message.setRecipients(message.to(), message.cc(), message.bcc());
  EXPECT_FALSE(message.modified());
}

}  // namespace
}  // namespace qb::maildir
