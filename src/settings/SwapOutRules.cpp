/*
 * Maps an entry's swap-out rules onto settings sections, with one "Rules" key listing the rule
 * names in order and one sub-section per rule, and copies them between the committed set and the
 * working copy. Rule sections sit below the rules section, so both sets share one layout and
 * differ only in the section name passed to RecipientSection.
 */
#include "settings/SwapOutRules.h"

#include "settings/ListText.h"
#include "settings/RecipientSettings.h"

namespace qb::settings {
namespace {

void copyRules(Settings& settings, const std::string& entry, RuleSet from, RuleSet to) {
  const std::string target = RulesSection(entry, to);
  // Cleared before anything is written into the target, so rule sections left from an earlier copy
  // do not survive beside the new list.
  settings.removeSection(target);
  const std::vector<std::string> rules = RuleNames(settings, entry, from);
  // The key is written even for an empty list, so an emptied working copy stays empty.
  settings.set(target, "Rules", JoinList(rules));
  for (const std::string& rule : rules) {
    settings.CopySettings(RuleSection(entry, rule, from), RuleSection(entry, rule, to));
  }
}

}  // namespace

std::string DefaultRuleName(const std::string& language) {
  return language == "German" ? "Standardregel" : "Default Rule";
}

bool IsDefaultRuleName(const std::string& rule) {
  return rule == "Standardregel" || rule == "Default Rule";
}

std::string RulesSection(const std::string& entry, RuleSet set) {
  return RecipientSection(entry, set == RuleSet::Committed ? "SwapOutRules" : "TmpSwapOutRules");
}

std::string RuleSection(const std::string& entry, const std::string& rule, RuleSet set) {
  return RulesSection(entry, set) + "\\" + rule;
}

std::vector<std::string> RuleNames(const Settings& settings, const std::string& entry,
                                   RuleSet set) {
  return SplitList(settings.get(RulesSection(entry, set), "Rules"));
}

std::vector<std::string> EntryRuleNames(const Settings& settings, const std::string& entry,
                                        const std::string& language) {
  // Only a list that find reports as absent falls back to the default rule, named in the given
  // language.
  if (!settings.find(RulesSection(entry), "Rules")) return {DefaultRuleName(language)};
  return RuleNames(settings, entry);
}

void CopyRulesToWorkingCopy(Settings& settings, const std::string& entry) {
  copyRules(settings, entry, RuleSet::Committed, RuleSet::WorkingCopy);
}

void CommitWorkingCopy(Settings& settings, const std::string& entry) {
  copyRules(settings, entry, RuleSet::WorkingCopy, RuleSet::Committed);
}

}  // namespace qb::settings
