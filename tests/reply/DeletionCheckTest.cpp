#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace qb::test
