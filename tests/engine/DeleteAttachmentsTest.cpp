/*
 * Tests DeleteAttachments on a mail that was swapped out before: which attachments remain, and
 * what becomes of the info file's records. Each run reads the attachments and records with
 * GetAttachments first and hands both to DeleteAttachments, as the "Delete" action does.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/AttachmentComment.h"
#include "engine/DeleteAttachments.h"
#include "engine/SwapOutFixture.h"

namespace qb::test {
namespace {

using Names = std::vector<std::string>;

// A mail swapped out before: its info file names a.pdf; b.txt is still attached and the body
// shows a picture.
std::string EarlierSwappedOut(const std::string& subject) {
  // A record with a dotted date and an empty checksum, written as an earlier swap-out left it.
  const std::string record = "09.03.2009 12:00:00;saved;/filed/a.pdf;a.pdf;5;5 Byte;;;\r\n";
  return receivedMail(subject, {{.name = "Quillbox.txt", .bytes = record, .type = "text/plain"},
                                {.name = "b.txt", .bytes = "text"},
                                {.name = "logo.png",
                                 .bytes = "PNG",
                                 .type = "image/png",
                                 .disposition = "inline",
                                 .contentId = "logo@test"}});
}

class DeleteAttachmentsTest : public SwapOutFixture {
 protected:
  // Runs the deletion as a run's "Delete" action hands it the mail.
  bool deleteAll(const std::string& subject, bool includeEmbedded) {
    // Reopens the mail by subject, so the deletion works on the stored state.
    auto mail = reread(subject);
    Ref<ol::Attachments> attachments;
    AttachmentRecords records;
    EXPECT_TRUE(GetAttachments(*ctx, mail, attachments, records, includeEmbedded));
    // includeEmbedded is passed to both calls, so inline pictures such as logo.png are counted and
    // deleted only when it is true.
    return DeleteAttachments(*ctx, mail, attachments, records, includeEmbedded);
  }
  std::string infoFile(const Ref<ol::MailItem>& mail) {
    auto attachments = mail->Attachments();
    for (long i = 1; i <= attachments->Count(); ++i) {
      if (attachments->Item(i)->FileName() != "Quillbox.txt") continue;
      attachments->Item(i)->SaveAsFile((dir / "info.txt").string());
      return readFile(dir / "info.txt");
    }
    return "";
  }
};

// Every case expects that no "saved" record survives.
TEST_F(DeleteAttachmentsTest, RealAttachmentsGoAndEveryRecordTurnsIntoADeletedOne) {
  struct Case {
    bool includeEmbedded;
    bool deleteComment;
    Names left;
    std::vector<std::string> deletedNames;  // "" no info file afterwards
  } cases[] = {
      {false, true, {"Quillbox.txt", "logo.png"}, {"a.pdf", "b.txt"}},
      {true, true, {"Quillbox.txt"}, {"a.pdf", "b.txt", "logo.png"}},
      {false, false, {"logo.png"}, {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    begin();
    ctx->settings.setBool("Options", "OptionsCheckBoxInsertDeleteComment", c.deleteComment);
    const std::string subject = "Delete " + std::to_string(++n);
    deliver(EarlierSwappedOut(subject));
    EXPECT_TRUE(deleteAll(subject, c.includeEmbedded)) << subject;

    auto mail = reread(subject);
    Names left = attachmentNames(mail);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, c.left) << subject;
    const std::string info = infoFile(mail);
    EXPECT_EQ(info.find(";saved;"), std::string::npos) << info;
    for (const std::string& name : c.deletedNames) {
      EXPECT_NE(info.find(";deleted;"), std::string::npos) << info;
      EXPECT_NE(info.find(";" + name + ";"), std::string::npos) << subject << ": " << info;
    }
    if (c.deletedNames.empty()) {
      // No deleted names means no info file is left afterwards.
      EXPECT_EQ(info, "") << subject;
    }
  }
}

// A mail that already went through a deletion is processed again after a new file is attached.
TEST_F(DeleteAttachmentsTest, AMailWhoseRecordsSayDeletedKeepsThem) {
  deliver(EarlierSwappedOut("Twice"));
  ASSERT_TRUE(deleteAll("Twice", false));
  const std::string first = infoFile(reread("Twice"));
  auto mail = reread("Twice");
  writeFile(dir / "c.txt", "new");
  mail->Attachments()->Add((dir / "c.txt").string());
  mail->Save();

  // The new c.txt goes as well, but the info file must equal the one after the first deletion.
  EXPECT_TRUE(deleteAll("Twice", false));
  Names left = attachmentNames(reread("Twice"));
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (Names{"Quillbox.txt", "logo.png"}));
  EXPECT_EQ(infoFile(reread("Twice")), first) << "the records of the first deletion stay";
}

}  // namespace
}  // namespace qb::test
