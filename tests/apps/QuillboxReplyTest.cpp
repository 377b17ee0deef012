// The quillbox program's reply, send and check-send commands, run as a user would run them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "QuillboxProcess.h"
#include "support/TempDir.h"
#include "support/TestMail.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using test::QuillboxProcess;
using test::readFile;
using test::TempDir;
using test::TestMail;
using test::writeFile;

// Collects the mail files in cur/ and new/ of one Maildir folder. The iterator takes an error
// code, so a missing subfolder adds nothing instead of throwing, and a folder that does not exist
// yields an empty list.
std::vector<fs::path> filesIn(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code error;
  for (const char* sub : {"cur", "new"})
    for (fs::directory_iterator it(folder / sub, error), end; !error && it != end; ++it)
      out.push_back(it->path());
  return out;
}

// Returns the first file with that name anywhere under documents, or an empty path if there is
// none. The iterator takes no error code, so a missing documents folder throws.
fs::path filedFile(const fs::path& documents, const std::string& name) {
  for (const auto& entry : fs::recursive_directory_iterator(documents))
    if (entry.path().filename() == name) return entry.path();
  return {};
}

// The EntryID `folders --mails` prints after the subject.
std::string entryIdOf(const std::string& listing, const std::string& subject) {
  // A listing line reads two spaces, the subject, a tab, the id and a newline. For subject
  // "Contract" found at offset 10, the id starts at 10 + 8 + 3 = 21, which skips both spaces and
  // the tab. With no newline after it, the length works out to npos - from, so substr takes the
  // rest of the listing.
  const auto at = listing.find("  " + subject + "\t");
  if (at == std::string::npos) return "";
  const auto from = at + subject.size() + 3;
  return listing.substr(from, listing.find('\n', from) - from);
}

// Process files the attachment, the user edits the filed copy, and then reply and send run against
// the original mail's EntryID.
TEST(QuillboxReply, AReplyCarriesTheFiledFileThatWasEditedAndSendChecksIt) {
  TempDir home;
  const fs::path root = home / "Mail";
  // The inbox only counts as a Maildir once cur/, new/ and tmp/ all exist.
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(root / sub);
  writeFile(root / "cur" / "1.M1.host:2,S",
            TestMail{.from = "Anna Berger <anna@example.org>",
                     .to = "Erika <erika@example.com>",
                     .subject = "Contract",
                     .messageId = "contract@example.org",
                     .text = "Hello,\r\nthe contract.",
                     .attachments = {{.name = "contract.pdf",
                                      .bytes = "%PDF-1.4\n% draft\n",
                                      .type = "application/pdf"}}});
  // This run files contract.pdf under Documents; the reply below is expected to carry that filed
  // copy.
  QuillboxProcess process(home, {"--store", root.string(), "process"});
  ASSERT_EQ(process.wait(), 0) << process.out() << process.err();
  const fs::path filed = filedFile(home / "Documents", "contract.pdf");
  ASSERT_FALSE(filed.empty());
  // Overwriting the filed copy stands for the user's edit, and the reply has to attach these
  // edited bytes rather than the draft bytes.
  writeFile(filed, "%PDF-1.4\n% signed\n");

  QuillboxProcess list(home, {"--store", root.string(), "folders", "--mails"});
  ASSERT_EQ(list.wait(), 0) << list.err();
  const std::string original = entryIdOf(list.out(), "Contract");
  ASSERT_FALSE(original.empty()) << list.out();

  QuillboxProcess reply(home, {"--store", root.string(), "reply", original});
  ASSERT_EQ(reply.wait(), 0) << reply.out() << reply.err();
  // The draft's id is the first line of the reply command's output, and send takes it back.
  const std::string draft = reply.out().substr(0, reply.out().find('\n'));
  const auto drafts = filesIn(root / ".Drafts");
  ASSERT_EQ(drafts.size(), 1u) << reply.err();
  const std::string bytes = readFile(drafts[0]);
  EXPECT_NE(bytes.find("Subject: RE: Contract"), std::string::npos);
  EXPECT_NE(bytes.find("contract.pdf"), std::string::npos);
  // Sixteen base64 characters encode exactly the first 12 bytes, "%PDF-1.4\n% s", so the prefix
  // does not depend on later bytes or line wrapping. It still differs from the draft, whose
  // twelfth byte is 'd'.
  EXPECT_NE(bytes.find(test::base64("%PDF-1.4\n% signed\n").substr(0, 16)), std::string::npos);
  // The reply must not carry the info file that processing adds to the original mail.
  EXPECT_EQ(bytes.find("Quillbox.txt"), std::string::npos);

  // The reply's text says nothing of attachments, and one is attached: it goes.
  QuillboxProcess send(home, {"--store", root.string(), "send", draft});
  EXPECT_EQ(send.wait(), 0) << send.out() << send.err();
  // A successful send moves the draft from .Drafts into .Outbox.
  EXPECT_EQ(filesIn(root / ".Drafts").size(), 0u);
  EXPECT_EQ(filesIn(root / ".Outbox").size(), 1u);
}

// With "attached" in the text and no attachment, check-send exits with 4 and names the word it
// found. Once the word is gone it exits with 0 and prints nothing.
TEST(QuillboxReply, CheckSendStopsAMailThatSaysAttachedWithoutAnAttachment) {
  TempDir home;
  const fs::path mail = home / "draft.eml";
  writeFile(mail, TestMail{.subject = "Report", .text = "Hi,\r\nsee the attached report.\r\n"});
  QuillboxProcess stopped(home, {"check-send", mail.string()});
  EXPECT_EQ(stopped.wait(), 4) << stopped.err();
  EXPECT_EQ(stopped.out(),
            "Should the e-mail not contain attachments?\nFound in the text: \"attached\"\n");

  writeFile(mail, TestMail{.subject = "Report", .text = "Hi,\r\nall fine.\r\n"});
  QuillboxProcess fine(home, {"check-send", mail.string()});
  EXPECT_EQ(fine.wait(), 0) << fine.out() << fine.err();
  EXPECT_EQ(fine.out(), "");
}

}  // namespace
}  // namespace qb
