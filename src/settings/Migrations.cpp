#include "settings/Migrations.h"

#include "settings/RecipientSettings.h"
#include "settings/SwapOutRules.h"

namespace qb::settings {
namespace {

// A value the old layout never held is not copied: writing "" would replace the default that
// the rule's reader would otherwise use.
void copyValue(Settings& settings, const std::string& fromSection, const std::string& fromKey,
               const std::string& toSection, const std::string& toKey) {
  if (auto value = settings.find(fromSection, fromKey)) settings.set(toSection, toKey, *value);
}

void copyDateFormat(Settings& settings, const std::string& pathSection,
                    const std::string& ruleSection) {
  copyValue(settings, pathSection, "ComboBoxDateFormat", ruleSection,
            "ComboBoxDateFormatSubDirectory");
  copyValue(settings, pathSection, "ComboBoxDateFormat", ruleSection, "ComboBoxDateFormatFileName");
}

}  // namespace

void Update150(Settings& settings, const std::string& language) {
  for (const std::string& entry : RecipientEntries(settings, language)) {
    if (settings.getBool(RecipientSection(entry, "ReceiveSettings"),
                         "ReceiveOptionsCheckBoxAddOutlookFolderPath")) {
      continue;
    }
    const std::string pathSection = RecipientSection(entry, "PathSettings");
    for (const std::string& rule : RuleNames(settings, entry)) {
      const std::string ruleSection = RuleSection(entry, rule);
      for (int level = 1; level <= 6; ++level) {
        const std::string key = "ComboBox" + std::to_string(level);
        copyValue(settings, pathSection, key, ruleSection, key);
      }
      copyDateFormat(settings, pathSection, ruleSection);
    }
  }
  settings.setBool("General", "Update150", true);
}

void Update151(Settings& settings, const std::string& language) {
  for (const std::string& entry : RecipientEntries(settings, language)) {
    const std::string pathSection = RecipientSection(entry, "PathSettings");
    for (const std::string& rule : RuleNames(settings, entry)) {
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
