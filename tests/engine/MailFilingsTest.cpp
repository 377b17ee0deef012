#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/PathTemplate.h"
#include "engine/SwapOutFixture.h"

namespace qb::test {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

const std::string kPdf = "%PDF-1.4\n% filed and taken back\n";

class MailFilingsTest : public SwapOutFixture {
 protected:
  // The store's index cannot be written while a folder stands in its place: every save of a
  // mail fails after its attachments were filed, as on a full disk.
  void blockSaving(bool blocked) {
    const fs::path index = env->storeRoot() / "quillbox-ids";
    fs::remove_all(index);
    if (blocked) fs::create_directory(index);
  }
};

// A mail that is not saved still holds every attachment: what was filed for it goes again, the
// running number and the last saved place are given back, and the error names the mail. Once
// the mail can be saved, the same names and numbers are used as if the failure never happened.
TEST_F(MailFilingsTest, AMailThatCannotBeSavedTakesBackWhatWasFiledForIt) {
  const std::string rule = "Default Rule";
  setRules(
      defaultEntry(),
      {{rule, "*.*", 0, {{"ComboBox1", ""}, {"ComboBox7", "Ser. no."}, {"TextBoxStart", "7"}}}});
  const std::string section = FilingSchemeSection(defaultEntry(), rule);
  ctx->settings.set("General", "LastSavedAttachment", "/earlier/place.pdf");
  auto mail = deliver(receivedMail(
      "Quarterly figures", {{.name = "Report.pdf", .bytes = kPdf, .type = "application/pdf"},
                            {.name = "Data.csv", .bytes = "a;b\r\n", .type = "text/csv"}}));
  blockSaving(true);

  EXPECT_FALSE(swapOut(mail));
  EXPECT_EQ(filed(), Names{});
  EXPECT_EQ(ctx->settings.get(section, "TextBoxStart"), "7");
  EXPECT_EQ(ctx->settings.get("General", "LastSavedAttachment"), "/earlier/place.pdf");
  EXPECT_NE(ctx->state.errorText.find("Quarterly figures"), std::string::npos)
      << ctx->state.errorText;
  auto stored = reread("Quarterly figures");
  ASSERT_TRUE(stored);
  EXPECT_EQ(attachmentNames(stored), (Names{"Report.pdf", "Data.csv"}));

  blockSaving(false);
  auto again = reread("Quarterly figures");
  ASSERT_TRUE(again);
  EXPECT_TRUE(swapOut(again));
  EXPECT_EQ(filed(), (Names{"007 - Data.csv", "008 - Report.pdf"}));
  EXPECT_EQ(ctx->settings.get(section, "TextBoxStart"), "9");
  // Stored once the mail is saved: the last of its attachments filed (the walk goes from the
  // last attachment to the first).
  EXPECT_EQ(ctx->settings.get("General", "LastSavedAttachment"),
            (files / "008 - Report.pdf").string());
  EXPECT_FALSE(ctx->state.lastSavedOfMail);
}

// A file the filing step did not create (an identical one it linked to) is never taken back.
TEST_F(MailFilingsTest, FilesThatWereThereBeforeStay) {
  ctx->settings.setBool("Options", "OptionsCheckBoxLinkAttachments", true);
  auto first = deliver(
      receivedMail("First", {{.name = "Report.pdf", .bytes = kPdf, .type = "application/pdf"}}));
  ASSERT_TRUE(swapOut(first));
  ASSERT_EQ(filed(), Names{"Report.pdf"});

  auto second = deliver(receivedMail(
      "Second", {{.name = "Report.pdf", .bytes = kPdf, .type = "application/pdf"},
                 {.name = "Other.pdf", .bytes = "%PDF other", .type = "application/pdf"}}));
  blockSaving(true);
  EXPECT_FALSE(swapOut(second));
  EXPECT_EQ(filed(), Names{"Report.pdf"}) << "the linked file stays, the new one goes";
}

}  // namespace
}  // namespace qb::test
