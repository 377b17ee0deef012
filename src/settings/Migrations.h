#pragma once

#include <string>

#include "settings/Settings.h"

namespace qb::settings {

// Older versions kept one filing layout per entry in "PathSettings"; newer ones keep it per rule.
// Each migration sets its flag in "General" when done.

// For every entry that did not file under the Outlook folder path, copies the old folder levels
// and date format into each of its rules.
void Update150(Settings& settings, const std::string& language);
// For every entry, copies the old date format into each rule's two date-format keys.
void Update151(Settings& settings, const std::string& language);

enum class Migration { None, Update150, Update151 };

// Runs at most one pending migration per start: Update150 first, Update151 at a later start.
Migration RunPendingMigration(Settings& settings, const std::string& language);

}  // namespace qb::settings
