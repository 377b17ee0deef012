#pragma once

#include <string>
#include <vector>

#include "settings/Settings.h"

namespace qb::settings {

// The first rule of an entry, named in the language current when the name is written.
std::string DefaultRuleName(const std::string& language);
// Both spellings count as the default rule.
bool IsDefaultRuleName(const std::string& rule);

// The committed rules that processing reads, and the working copy that the rules editor edits.
enum class RuleSet { Committed, WorkingCopy };

std::string RulesSection(const std::string& entry, RuleSet set = RuleSet::Committed);
std::string RuleSection(const std::string& entry, const std::string& rule,
                        RuleSet set = RuleSet::Committed);

// The rule names of an entry in the order they are tried.
std::vector<std::string> RuleNames(const Settings& settings, const std::string& entry,
                                   RuleSet set = RuleSet::Committed);
// The committed rules as processing tries them: an entry whose list was never written holds the
// default rule alone.
std::vector<std::string> EntryRuleNames(const Settings& settings, const std::string& entry,
                                        const std::string& language);

// Replaces the working copy of an entry's rules with the committed rules, or the committed
// rules with the working copy. The target's "Rules" key and rule sections are replaced whole,
// so a rule deleted on one side disappears on the other.
void CopyRulesToWorkingCopy(Settings& settings, const std::string& entry);
void CommitWorkingCopy(Settings& settings, const std::string& entry);

}  // namespace qb::settings
