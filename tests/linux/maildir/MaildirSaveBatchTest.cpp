#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "MaildirTestStore.h"
#include "linux/common/DeferredSync.h"
#include "support/TempDir.h"

namespace qb::maildir::test {
namespace {

namespace fs = std::filesystem;

Ref<ol::MailItem> onlyMail(const Ref<MaildirApplication>& app) {
  return std::dynamic_pointer_cast<ol::MailItem>(
      app->Session()->GetDefaultFolder(ol::olFolderInbox)->Items()->Item(1));
}

// Saving a folder of mails as files makes the copies last together at the end; a mail that is
// then deleted (saving with "move") must not go before its copy lasts.
TEST(MaildirSaveBatch, CopiesLastTogetherAndAlwaysBeforeTheirMailGoes) {
  TestStore store;
  const std::string original = mimeFixture("alternative-two-attachments.eml");
  store.deliver(original, "1700000000.M1P1Q1.host:2,S", 1700000123);
  auto app = store.open();
  qb::test::TempDir out;

  // Outside a batch every copy is synced at once.
  onlyMail(app)->SaveAs((out.path() / "single.eml").string(), ol::olMSG);
  EXPECT_EQ(linux_::deferredFileSystems(), 0u);

  {
    linux_::DeferredSync outer;
    {
      linux_::DeferredSync inner;
      onlyMail(app)->SaveAs((out.path() / "copy.eml").string(), ol::olMSG);
      onlyMail(app)->SaveAs((out.path() / "copy.txt").string(), ol::olTXT);
      EXPECT_EQ(linux_::deferredFileSystems(), 1u);
      inner.finish();
    }
    EXPECT_EQ(linux_::deferredFileSystems(), 1u) << "the outermost batch syncs";
    EXPECT_EQ(readFile(out.path() / "copy.eml"), original) << "readers see the copy whole";

    onlyMail(app)->Delete();
    EXPECT_EQ(linux_::deferredFileSystems(), 0u)
        << "the mail left its folder before its copy lasted";
    outer.finish();
  }
  for (const auto& entry : fs::directory_iterator(out.path()))
    EXPECT_EQ(entry.path().filename().string().rfind(".~qb-", 0), std::string::npos)
        << "a temporary file was left: " << entry.path();
}

}  // namespace
}  // namespace qb::maildir::test
