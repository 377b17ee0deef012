#include "settings/Migrations.h"

#include "settings/ListText.h"
#include "settings/RecipientSettings.h"
#include "settings/SwapOutRules.h"

namespace qb::settings {
namespace {

// The old layout read an absent folder level as empty, so the level it meant is copied even
// when it was never stored: leaving the key out would let the rule's newer default (the profile
// name, the Outlook folder path) put files into sub-folders the user had turned off.
void copyLevel(Settings& settings, const std::string& pathSection, const std::string& ruleSection,
               const std::string& key) {
  settings.set(ruleSection, key, settings.get(pathSection, key));
}

// An absent date format meant the editor's default choice, which the rule's own default still
// is; a rule of the newer layout may carry a choice of its own, which only a stored old format
// replaces.
void copyDateFormat(Settings& settings, const std::string& pathSection,
                    const std::string& ruleSection) {
  const auto format = settings.find(pathSection, "ComboBoxDateFormat");
  if (!format) return;
  settings.set(ruleSection, "ComboBoxDateFormatSubDirectory", *format);
  settings.set(ruleSection, "ComboBoxDateFormatFileName", *format);
}

// The rules the migrated values go to. An entry of the old layout usually never stored a rule
// list and holds the default rule alone; its name is written down so that the migrated rule is
// still the one processing finds after a change of language.
std::vector<std::string> rulesToMigrate(Settings& settings, const std::string& entry,
                                        const std::string& language) {
  std::vector<std::string> rules = EntryRuleNames(settings, entry, language);
  if (!settings.find(RulesSection(entry), "Rules")) {
    settings.set(RulesSection(entry), "Rules", JoinList(rules));
  }
  return rules;
}

}  // namespace

void Update150(Settings& settings, const std::string& language) {
  for (const std::string& entry : RecipientEntries(settings, language)) {
    if (settings.getBool(RecipientSection(entry, "ReceiveSettings"),
                         "ReceiveOptionsCheckBoxAddOutlookFolderPath")) {
      continue;
    }
    const std::string pathSection = RecipientSection(entry, "PathSettings");
    for (const std::string& rule : rulesToMigrate(settings, entry, language)) {
      const std::string ruleSection = RuleSection(entry, rule);
      for (int level = 1; level <= 6; ++level) {
        copyLevel(settings, pathSection, ruleSection, "ComboBox" + std::to_string(level));
      }
      copyDateFormat(settings, pathSection, ruleSection);
    }
  }
  settings.setBool("General", "Update150", true);
}

void Update151(Settings& settings, const std::string& language) {
  for (const std::string& entry : RecipientEntries(settings, language)) {
    const std::string pathSection = RecipientSection(entry, "PathSettings");
    if (!settings.find(pathSection, "ComboBoxDateFormat")) continue;
    for (const std::string& rule : rulesToMigrate(settings, entry, language)) {
      copyDateFormat(settings, pathSection, RuleSection(entry, rule));
    }
  }
  settings.setBool("General", "Update151", true);
}

Migration RunPendingMigration(Settings& settings, const std::string& language) {
  if (!settings.getBool("General", "Update150")) {
    Update150(settings, language);
    return Migration::Update150;
  }
  if (!settings.getBool("General", "Update151")) {
    Update151(settings, language);
    return Migration::Update151;
  }
  return Migration::None;
}

}  // namespace qb::settings
