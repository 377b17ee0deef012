#pragma once

#include <string>
#include <vector>

namespace qb::settings {

// Lists are stored as their items joined with ";" (recipient entries, rule names, monitored
// folders, phrases). Empty items are dropped when reading.
std::vector<std::string> SplitList(const std::string& text);
std::string JoinList(const std::vector<std::string>& items);

}  // namespace qb::settings
