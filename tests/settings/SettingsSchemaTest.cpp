/*
 * Checks the settings key inventory and the default values it resolves. DefaultOf matches sections
 * and keys without regard to case, and an exact key wins over a key family. Recipient and rule
 * paths resolve by their shape, so any address or rule name gets the same defaults. Further tests
 * cover semicolon lists and the reading of boolean words. The rest runs the Settings layer on the
 * fixture's store: default fallback, locale-word writes, section copies, profile-bound folders,
 * and the working copy of swap-out rules.
 */
#include <set>
#include <string>
#include <tuple>

#include "settings/KeyInventory.h"
#include "settings/ListText.h"
#include "settings/SettingsFixture.h"
#include "settings/SwapOutRules.h"

namespace qb::settings::test {
namespace {

TEST(KeyInventory, EveryKeyIsDeclaredOnceAndBooleansDefaultToAWord) {
  // Keys are compared as an app, section and key triple; emplace returning false marks a duplicate
  // declaration.
  std::set<std::tuple<std::string, std::string, std::string>> seen;
  for (const SettingKey& k : AllSettingKeys()) {
    EXPECT_TRUE(seen.emplace(std::string(k.app), std::string(k.section), std::string(k.key)).second)
        << k.section << " " << k.key;
    if (k.boolean) {
      // Boolean fallbacks must be exactly "True" or "False", not a locale word.
      EXPECT_TRUE(k.fallback == "True" || k.fallback == "False") << k.key;
    }
  }
}

TEST(KeyInventory, DefaultsResolveForConcreteSectionsAndKeyFamilies) {
  struct Case {
    const char* app;
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {kAppQuillbox, "Options", "TextBoxDelay", "2"},
      {kAppQuillbox, "options", "textboxdelay", "2"},
      {kAppQuillbox, "Settings", "TextBoxTimeOut", "30000"},
      {kAppQuillbox, "SaveEmails", "ComboBoxDigits", "2"},  // exact key beats "ComboBox*"
      {kAppQuillbox, "SaveEmails", "ComboBox7", ""},
      {kAppQuillbox, "Recipients\\a.b@example.com\\ReplySettings", "ReplyOptionButtonAttachments",
       "SendBackChangedAttachments"},
      {kAppQuillbox, "Recipients\\All (default settings)\\SwapOutRules\\Default Rule",
       "ReceiveSwapOutTextBoxFileNamePattern", "*.*"},
      {kAppQuillbox, "Recipients\\@example.com\\TmpSwapOutRules\\Pdf",
       "ReceiveSwapOutCheckBoxSaveFolder", "True"},
      {kAppQuillbox, "Recipients\\ReceiveSettings", "ReceiveOptionsCheckBoxSentFolder", ""},
      {kAppShared, "General", "hwndOutlook", "0"},
      {kAppShared, "Settings", "AutoUpdate", "On"},
      {kAppQuillbox, "General", "NoSuchKey", ""},
  };
  for (const Case& c : cases) {
    // The cases show that lower-case "options"/"textboxdelay" resolve like the proper spelling,
    // and that "ComboBox7" falls into the "ComboBox*" family with "". A path missing its entry
    // segment, such as "Recipients\\ReceiveSettings", resolves to "".
    EXPECT_EQ(DefaultOf(c.app, c.section, c.key), c.expected) << c.section << " " << c.key;
  }
}

// Defaults as the dialogs and the e-mail export show them when nothing was stored yet.
TEST(KeyInventory, DefaultsOfTheDialogsAndTheExport) {
  // The address and rule names here are arbitrary: the defaults come from the shape of the section
  // path.
  const std::string send = "Recipients\\a@example.com\\SendSettings";
  const std::string rule = "Recipients\\@example.com\\SwapOutRules\\Pdf";
  const struct {
    std::string section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"SaveEmails", "CheckBoxUsePrpoerties", "True"},
      {"SaveEmails", "ReceiveSwapOutComboBoxSaveFolderListIndex", "0"},
      {"SaveEmails", "ReceiveSwapOutComboBoxExistingFiles", "0"},
      {"SaveEmails", "ComboBoxDateFormatFileName", "1"},
      {send, "SendCompressCheckBoxBmpToPng", "True"},
      {send, "SendCompressCheckBoxArchive", "True"},
      {send, "SendCompressCheckBoxArchiveAltAction", "True"},
      {send, "SendSplitCheckBoxSplitAltAction", "True"},
      {send, "SendUploadCheckBoxCheckDownload", "True"},
      {send, "SendUploadCheckBoxCreateUniqueDirectory", "True"},
      {send, "SendComboBoxEmailsBiggerAsUnit", "0"},
      {send, "SendComboBoxEmailsBiggerAsAction", "0"},
      {"Options", "OptionsCheckBoxDisableHyperlinkWarning", "True"},
      {"Options", "Unlocked", "False"},
      {"Settings", "SettingsMultiPage", "1"},
      {"Settings", "SendMultiPage", "0"},
      {"Settings", "ReceiveMultiPage", "0"},
      {"Settings", "SwapOutPage", "0"},
      {"Settings", "PathSettingsMultiPage", "0"},
      {"General", "CheckBoxSubFolder", "False"},
      {rule, "ComboBoxDateFormatSubDirectory", "1"},
      {rule, "PathLenFileName", "0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DefaultOf(kAppQuillbox, c.section, c.key), c.expected) << c.section << " " << c.key;
  }
}

TEST(ListText, SplitsAndJoinsSemicolonLists) {
  // Empty items are dropped, so "a;b;;c" yields three names and "" yields none.
  EXPECT_EQ(SplitList("a;b;;c"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(SplitList("").empty());
  EXPECT_EQ(JoinList({"All (default settings)", "@example.com"}),
            "All (default settings);@example.com");
}

TEST(BoolText, GermanEnglishAndLocaleWordsReadTrueInAnyCase) {
  // The third true word comes from the locale. Matching ignores case but nothing else, so "1",
  // "-1", "yes" and "wahr " with a trailing space all read false.
  const FixedLocale french("Vrai", "Faux", ",");
  struct Case {
    const char* text;
    bool expected;
  } cases[] = {{"Wahr", true}, {"WAHR", true},    {"wahr", true},   {"True", true},
               {"tRUE", true}, {"Vrai", true},    {"1", false},     {"-1", false},
               {"yes", false}, {"Falsch", false}, {"False", false}, {"wahr ", false}};
  for (const Case& c : cases) EXPECT_EQ(IsTrueText(c.text, french), c.expected) << c.text;
}

TEST_F(SettingsTest, BooleanReadsUseTheInventoryDefaultOnlyWhenEmpty) {
  EXPECT_TRUE(settings.getBool("General", "FirstRun"));  // default True
  settings.set("General", "FirstRun", "");
  // An empty stored value falls back to the inventory default True, while "0" is a stored non-true
  // word and reads false.
  EXPECT_TRUE(settings.getBool("General", "FirstRun"));
  settings.set("General", "FirstRun", "0");
  EXPECT_FALSE(settings.getBool("General", "FirstRun"));
  settings.set("General", "FirstRun", "wAhR");
  EXPECT_TRUE(settings.getBool("General", "FirstRun"));
  EXPECT_FALSE(settings.getBool("Options", "ExtrasCheckBoxStoreWarning"));  // default False
}

TEST_F(SettingsTest, BooleansAreWrittenInTheLocalesWords) {
  const FixedLocale german = FixedLocale::german();
  Settings germanSettings(store, german);
  // The German locale writes "Wahr"/"Falsch", and English reads still accept them because German
  // words always count as true text.
  germanSettings.setBool("General", "Debug", true);
  germanSettings.setBool("General", "SaveEmails", false);
  EXPECT_EQ(settings.get("General", "Debug"), "Wahr");
  EXPECT_EQ(settings.get("General", "SaveEmails"), "Falsch");
  EXPECT_TRUE(settings.getBool("General", "Debug"));  // readable under an English locale too
}

TEST_F(SettingsTest, PlainReadGivesTheStoredValueOrTheDefault) {
  EXPECT_EQ(settings.get("General", "Mode"), "Beginner");
  settings.set("General", "Mode", "Expert");
  EXPECT_EQ(settings.get("General", "Mode"), "Expert");
  EXPECT_EQ(settings.find("General", "Mode"), "Expert");
  settings.remove("General", "Mode");
  EXPECT_EQ(settings.get("General", "Mode"), "Beginner");
  // Unlike get, which returns the inventory default "Beginner" after removal, find reports a
  // missing value as nullopt.
  EXPECT_EQ(settings.find("General", "Mode"), std::nullopt);
}

TEST_F(SettingsTest, CopySettingsCopiesValuesButNotSubSections) {
  settings.set("Recipients\\a@x.de\\ReceiveSettings", "ReceiveOptionsCheckBoxMoveFolder", "True");
  settings.set("Recipients\\a@x.de\\ReceiveSettings", "ReceiveTextBoxAttachmentsBiggerAsSize", "5");
  settings.set("Recipients\\a@x.de\\ReceiveSettings\\Nested", "Inner", "1");
  settings.CopySettings("Recipients\\a@x.de\\ReceiveSettings",
                        "Recipients\\@x.de\\ReceiveSettings");
  // Only the two direct values are copied; the "Nested" sub-section is left behind.
  EXPECT_EQ(settings.all("Recipients\\@x.de\\ReceiveSettings").size(), 2u);
  EXPECT_TRUE(settings.subSections("Recipients\\@x.de\\ReceiveSettings").empty());

  settings.CopySettings("Recipients\\nobody\\ReceiveSettings",
                        "Recipients\\empty\\ReceiveSettings");
  // A source section that does not exist copies nothing and creates no values.
  EXPECT_TRUE(settings.all("Recipients\\empty\\ReceiveSettings").empty());
}

TEST_F(SettingsTest, ProfileBoundFolderIsNotFoundUnderAnotherProfile) {
  const ProfileFolder folder{"\\\\Mail\\Inbox\\Archive", "ENTRY", "STORE",
                             "\\\\Mail\\Inbox\\Archive"};
  WriteProfileFolder(settings, "Settings", "Work", "TextBoxFolder", folder);
  // The folder's fields are stored under keys prefixed with the profile name, so a read under
  // "Home" finds a default-constructed ProfileFolder.
  EXPECT_EQ(settings.get("Settings", "Work:TextBoxFolderEntryID"), "ENTRY");
  EXPECT_EQ(ReadProfileFolder(settings, "Settings", "Work", "TextBoxFolder"), folder);
  EXPECT_EQ(ReadProfileFolder(settings, "Settings", "Home", "TextBoxFolder"), ProfileFolder{});
}

TEST_F(SettingsTest, WorkingCopyOfRulesIsRebuiltAndCommittedWhole) {
  const std::string entry = "All (default settings)";
  settings.set(RulesSection(entry), "Rules", "Default Rule;Pdf");
  settings.set(RuleSection(entry, "Default Rule"), "ReceiveSwapOutComboBoxAction", "0");
  settings.set(RuleSection(entry, "Pdf"), "ReceiveSwapOutTextBoxFileNamePattern", "*.pdf");
  settings.set(RuleSection(entry, "Stale", RuleSet::WorkingCopy), "ReceiveSwapOutComboBoxAction",
               "3");

  // The working copy is rebuilt from the committed list, so the stale "Stale" rule is removed
  // rather than kept.
  CopyRulesToWorkingCopy(settings, entry);
  EXPECT_EQ(RuleNames(settings, entry, RuleSet::WorkingCopy),
            (std::vector<std::string>{"Default Rule", "Pdf"}));
  EXPECT_EQ(settings.get(RuleSection(entry, "Pdf", RuleSet::WorkingCopy),
                         "ReceiveSwapOutTextBoxFileNamePattern"),
            "*.pdf");
  EXPECT_TRUE(settings.all(RuleSection(entry, "Stale", RuleSet::WorkingCopy)).empty());

  // The editor drops "Pdf" from the copy; committing removes it from the committed rules too.
  settings.set(RulesSection(entry, RuleSet::WorkingCopy), "Rules", "Default Rule");
  settings.removeSection(RuleSection(entry, "Pdf", RuleSet::WorkingCopy));
  // Committing replaces the committed list and drops rule sections the copy no longer names, while
  // surviving rules keep their values.
  CommitWorkingCopy(settings, entry);
  EXPECT_EQ(RuleNames(settings, entry), (std::vector<std::string>{"Default Rule"}));
  EXPECT_TRUE(settings.all(RuleSection(entry, "Pdf")).empty());
  EXPECT_EQ(settings.get(RuleSection(entry, "Default Rule"), "ReceiveSwapOutComboBoxAction"), "0");
}

TEST(RuleNames, BothLanguagesNameTheDefaultRule) {
  EXPECT_EQ(DefaultRuleName("German"), "Standardregel");
  EXPECT_EQ(DefaultRuleName("English"), "Default Rule");
  // A language other than German gets the English name, and IsDefaultRuleName compares
  // case-sensitively.
  EXPECT_EQ(DefaultRuleName("French"), "Default Rule");
  EXPECT_TRUE(IsDefaultRuleName("Standardregel"));
  EXPECT_TRUE(IsDefaultRuleName("Default Rule"));
  EXPECT_FALSE(IsDefaultRuleName("default rule"));
}

}  // namespace
}  // namespace qb::settings::test
