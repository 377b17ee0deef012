#pragma once

#include <string>

// The file-name pattern of a rule ("*.pdf", "Rech*.pdf", "Scan??.jpg").
namespace qb {

// Whether the name matches the pattern; letter case counts.
bool CheckPattern(const std::string& pattern, const std::string& name);
// Adapts name to the pattern for the comparison: with starMode, from the pattern's first "*" on
// it becomes "*"; every place of a "?" in the pattern becomes "?".
void ChangeName(const std::string& pattern, std::string& name, bool starMode);

}  // namespace qb
