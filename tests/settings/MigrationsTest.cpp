#include "settings/Migrations.h"

#include "settings/RecipientSettings.h"
#include "settings/SettingsFixture.h"
#include "settings/SwapOutRules.h"

namespace qb::settings::test {
namespace {

class MigrationsTest : public SettingsTest {
 protected:
  void SetUp() override {
    settings.set("Recipients", "RecipientList", "All (default settings);@old.de");
    for (const std::string entry : {"All (default settings)", "@old.de"}) {
      settings.set(RulesSection(entry), "Rules", "Default Rule;Pdf");
      const std::string path = RecipientSection(entry, "PathSettings");
      settings.set(path, "ComboBox1", "Subject");
      settings.set(path, "ComboBox3", "Sender");
      settings.set(path, "ComboBoxDateFormat", "3");
    }
    // Only "@old.de" filed without the Outlook folder path.
    settings.set(RecipientSection("@old.de", "ReceiveSettings"),
                 "ReceiveOptionsCheckBoxAddOutlookFolderPath", "False");
  }
  std::string rule(const std::string& entry, const std::string& name, const std::string& key) {
    return settings.get(RuleSection(entry, name), key);
  }
};

TEST_F(MigrationsTest, OneMigrationPerStartInOrder) {
  EXPECT_EQ(RunPendingMigration(settings, "English"), Migration::Update150);
  EXPECT_TRUE(settings.getBool("General", "Update150"));
  EXPECT_FALSE(settings.getBool("General", "Update151"));
  EXPECT_EQ(RunPendingMigration(settings, "English"), Migration::Update151);
  EXPECT_EQ(RunPendingMigration(settings, "English"), Migration::None);
}

TEST_F(MigrationsTest, Update150CopiesOldLevelsOnlyForEntriesWithoutFolderPath) {
  Update150(settings, "English");
  for (const std::string name : {"Default Rule", "Pdf"}) {
    EXPECT_EQ(rule("@old.de", name, "ComboBox1"), "Subject");
    EXPECT_EQ(rule("@old.de", name, "ComboBox3"), "Sender");
    EXPECT_EQ(rule("@old.de", name, "ComboBoxDateFormatSubDirectory"), "3");
    EXPECT_EQ(rule("@old.de", name, "ComboBoxDateFormatFileName"), "3");
    // A level the old layout never held is left to the rule's own default.
    EXPECT_EQ(settings.find(RuleSection("@old.de", name), "ComboBox2"), std::nullopt);
  }
  EXPECT_EQ(settings.find(RuleSection("All (default settings)", "Pdf"), "ComboBox1"), std::nullopt);
}

TEST_F(MigrationsTest, Update151CopiesTheDateFormatForEveryEntry) {
  Update151(settings, "English");
  EXPECT_EQ(rule("All (default settings)", "Pdf", "ComboBoxDateFormatFileName"), "3");
  EXPECT_EQ(rule("@old.de", "Default Rule", "ComboBoxDateFormatSubDirectory"), "3");
  EXPECT_EQ(settings.find(RuleSection("All (default settings)", "Pdf"), "ComboBox1"), std::nullopt);
  EXPECT_TRUE(settings.getBool("General", "Update151"));
}

}  // namespace
}  // namespace qb::settings::test
