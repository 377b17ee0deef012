/*
 * Round trip through the real filing path. An attachment is filed with SaveAttachment, deleted
 * from the mail and recorded in the comment. It is then brought back with
 * ReplaceLinksByAttachments and checked by MD5 digest and length against the bytes it came with.
 * The helpers compute a digest of given bytes through a scratch file, and look up an attachment by
 * name, returning null when none matches.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/AttachmentComment.h"
#include "engine/AttachmentRecords.h"
#include "engine/Filing.h"
#include "engine/ItemTests.h"
#include "reply/ReAttach.h"
#include "reply/ReAttachFixture.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

class SwapInRoundTripTest : public test::ReAttachFixture {
 protected:
  std::string md5Of(const std::string& bytes) {
    const fs::path file = dir / "digest-input";
    writeFile(file, bytes);
    const std::string digest = env->digest.md5OfFile(file.string());
    fs::remove(file);
    return digest;
  }

  Ref<ol::Attachment> attachmentNamed(const Ref<ol::MailItem>& mail, const std::string& name) {
    Ref<ol::Attachments> attachments = mail->Attachments();
    // Searches from the last attachment down, so if two share a name the one with the higher index
    // is returned.
    for (long i = attachments->Count(); i >= 1; --i)
      if (attachments->Item(i)->FileName() == name) return attachments->Item(i);
    return nullptr;
  }
};

// Filing an attachment from a delivered mail and bringing it back gives the mail the same bytes
// it came with, read back from the store.
TEST_F(SwapInRoundTripTest, AFiledAttachmentComesBackByteForByte) {
  start();
  std::string original;
  // 300000 bytes computed from the index. Because 7 and 256 share no factor, the bytes cover all
  // 256 values, so any text or line-ending conversion would change the digest.
  for (int i = 0; i < 300000; ++i) original += static_cast<char>((i * 7 + i / 256) % 256);
  const std::string name = "Quarterly Report.pdf";
  Ref<ol::MailItem> mail =
      deliver(mailText("Round trip", {{name, original}, {"notes.txt", "notes\r\n"}}));

  // What the processing run does for a "Save" rule: file, remove, comment, save.
  const std::string base = (dir / "Documents" / "Filed").string() + "/";
  ctx->settings.set("Recipients\\All (default settings)\\SwapOutRules\\Default Rule",
                    "ReceiveSwapOutTextBoxSaveFolder", base);
  std::string rule;
  ASSERT_TRUE(SaveAttachment(*ctx, attachmentNamed(mail, name), name, base, true, kPolicyNumber, "",
                             rule, false));
  attachmentNamed(mail, name)->Delete();
  InsertComment(*ctx, mail, RecordBufferText(ctx->state), GetBodyFormat(*ctx, mail));
  // The buffer is cleared once its text is in the comment, so these records do not go into a later
  // comment.
  ctx->state.recordBuffer.clear();

  Ref<ol::MailItem> swapped = reread(mail);
  ASSERT_EQ(attachmentNamed(swapped, name), nullptr);
  ASSERT_TRUE(hasComment(swapped));
  AttachmentRecords records = recordsOf(swapped);
  ASSERT_EQ(records.size(), 1u);
  // Field 2 of a record is the stored path and field 6 the digest of the filed bytes.
  const std::string storedPath = records[0][2];
  EXPECT_EQ(records[0][6], md5Of(original));
  EXPECT_EQ(GetHashFromFile(*ctx, storedPath), md5Of(original));

  EXPECT_TRUE(ReplaceLinksByAttachments(*ctx, swapped, records, false));

  Ref<ol::MailItem> back = reread(swapped);
  Ref<ol::Attachment> returned = attachmentNamed(back, name);
  ASSERT_NE(returned, nullptr);
  const fs::path copy = dir / "returned";
  returned->SaveAsFile(copy.string());
  // The saved copy's digest and length must both equal the original's.
  EXPECT_EQ(GetHashFromFile(*ctx, copy.string()), md5Of(original));
  EXPECT_EQ(readFile(copy).size(), original.size());
  EXPECT_NE(attachmentNamed(back, "notes.txt"), nullptr);
  EXPECT_EQ(attachmentNamed(back, kInfoFileName), nullptr);
  EXPECT_FALSE(hasComment(back));
  EXPECT_FALSE(exists(storedPath));
  EXPECT_TRUE(reporter->reports.empty());
  env->ui.verify();
}

}  // namespace
}  // namespace qb
