#include <gtest/gtest.h>

#include <string>

#include "forms/MessageBox.h"
#include "reply/DeletionCheck.h"
#include "reply/ReAttachFixture.h"

namespace qb::test {
namespace {

using DeletionCheckTest = ReAttachFixture;

// A received mail may carry an info file whose records name any file on the machine: only the
// stored files below the filing folders are offered and trashed, a file elsewhere stays.
TEST_F(DeletionCheckTest, OnlyStoredFilesBelowTheFilingFoldersAreOfferedAndTrashed) {
  start();
  const std::string stored = storeFile("a.pdf", "stored");
  const std::string secret = (dir / ".secret").string();
  writeFile(secret, "private key");
  auto mail = processedMail("Crafted", recordLine("saved", stored) + recordLine("saved", secret));

  AttachmentRecords records;
  bool shared = true;
  ASSERT_TRUE(CheckDeleteAttachments(*ctx, mail, records, shared));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records.front()[2], stored);
  EXPECT_FALSE(shared);

  AttachmentRecords crafted = recordsOf(mail);  // both, as a caller holding its own list would
  DeleteSwappedOutAttachments(*ctx, crafted, true);
  EXPECT_FALSE(exists(stored));
  EXPECT_TRUE(exists(secret));
}

TEST_F(DeletionCheckTest, AMailNamingOnlyForeignFilesAsksNothing) {
  start();
  const std::string secret = (dir / ".secret").string();
  writeFile(secret, "private key");
  auto mail = processedMail("Crafted", recordLine("linked", secret));

  AttachmentRecords records;
  bool shared = false;
  EXPECT_FALSE(CheckDeleteAttachments(*ctx, mail, records, shared));
  EXPECT_TRUE(records.empty());
  EXPECT_TRUE(exists(secret));
}

// A linked file may serve other mails too: it goes only after a second Yes.
TEST_F(DeletionCheckTest, ALinkedFileIsTrashedOnlyAfterTheSecondYes) {
  start();
  const std::string stored = storeFile("shared.pdf", "shared");
  auto mail = processedMail("Linked", recordLine("linked", stored));

  for (const int second : {forms::vbNo, forms::vbYes}) {
    AttachmentRecords records;
    bool shared = false;
    ASSERT_TRUE(CheckDeleteAttachments(*ctx, mail, records, shared));
    EXPECT_TRUE(shared);
    env->ui.answerMsgBox(forms::vbYes, "The e-mail contains swapped out attachments!");
    env->ui.answerMsgBox(second, "Attention: This e-mail contains attachments");
    bool deleteShared = false;
    ASSERT_TRUE(GetUserConfirmation(*ctx, shared, deleteShared));
    DeleteSwappedOutAttachments(*ctx, records, deleteShared);
    EXPECT_EQ(exists(stored), second == forms::vbNo);
  }
  env->ui.verify();
}

}  // namespace
}  // namespace qb::test
