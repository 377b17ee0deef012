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
    // A level the old layout never held was an empty level there, and stays one: the rule's
    // own default ("Folderpath") would add a sub-folder the user had not asked for.
    EXPECT_EQ(settings.find(RuleSection("@old.de", name), "ComboBox2"), "");
  }
  EXPECT_EQ(settings.find(RuleSection("All (default settings)", "Pdf"), "ComboBox1"), std::nullopt);
}

// Entries of the old layout usually never stored a rule list: they hold the default rule, named
// by the language, and that rule takes the old values.
TEST_F(MigrationsTest, AnEntryWithoutRuleListMigratesItsDefaultRule) {
  struct Case {
    const char* language;
    const char* defaultEntry;
    const char* defaultRule;
  };
  for (const Case& c : {Case{"English", "All (default settings)", "Default Rule"},
                        Case{"German", "Alle (Grundeinstellungen)", "Standardregel"}}) {
    SCOPED_TRACE(c.language);
    settings.removeSection("Recipients");
    settings.remove("General", "Update150");
    const std::string path = RecipientSection(c.defaultEntry, "PathSettings");
    settings.set(path, "ComboBox1", "Subject");
    settings.set(path, "ComboBoxDateFormat", "2");
    settings.set(RecipientSection(c.defaultEntry, "ReceiveSettings"),
                 "ReceiveOptionsCheckBoxAddOutlookFolderPath", "False");

    Update150(settings, c.language);
    EXPECT_EQ(rule(c.defaultEntry, c.defaultRule, "ComboBox1"), "Subject");
    EXPECT_EQ(settings.find(RuleSection(c.defaultEntry, c.defaultRule), "ComboBox2"), "");
    EXPECT_EQ(rule(c.defaultEntry, c.defaultRule, "ComboBoxDateFormatFileName"), "2");
    // The rule list names it, so a later change of language still finds the migrated rule.
    EXPECT_EQ(RuleNames(settings, c.defaultEntry), std::vector<std::string>{c.defaultRule});

    settings.removeSection(RuleSection(c.defaultEntry, c.defaultRule));
    settings.remove(RulesSection(c.defaultEntry), "Rules");
    Update151(settings, c.language);
    EXPECT_EQ(rule(c.defaultEntry, c.defaultRule, "ComboBoxDateFormatSubDirectory"), "2");
  }
}

// Older versions and .reg imports may hold a value as a registry number; it was stored all the
// same and is copied as its decimal text.
TEST_F(MigrationsTest, AValueStoredAsANumberIsCopied) {
  const std::string path =
      SettingsStore::keyOf(kAppQuillbox, RecipientSection("@old.de", "PathSettings"));
  registry.setValue(RegRoot::CurrentUser, path, "ComboBoxDateFormat", RegValue::fromNumber(4));
  Update150(settings, "English");
  EXPECT_EQ(rule("@old.de", "Pdf", "ComboBoxDateFormatSubDirectory"), "4");
  Update151(settings, "English");
  EXPECT_EQ(rule("@old.de", "Default Rule", "ComboBoxDateFormatFileName"), "4");
}

// A rule of the newer layout keeps its own date format when the old layout stored none.
TEST_F(MigrationsTest, Update151LeavesRulesAloneWithoutAnOldDateFormat) {
  settings.remove(RecipientSection("@old.de", "PathSettings"), "ComboBoxDateFormat");
  settings.set(RuleSection("@old.de", "Pdf"), "ComboBoxDateFormatFileName", "5");
  Update151(settings, "English");
  EXPECT_EQ(rule("@old.de", "Pdf", "ComboBoxDateFormatFileName"), "5");
  EXPECT_EQ(rule("All (default settings)", "Pdf", "ComboBoxDateFormatFileName"), "3");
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
