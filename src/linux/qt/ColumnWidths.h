#pragma once

#include <string>
#include <vector>

namespace qb::qt {

// The widths of a list's columns in points, from its ColumnWidths text ("72 pt;0;2 cm"): each
// part a number with an optional unit (pt, cm, mm, in; points without one), separated by ";".
// 0 hides the column; a column the text leaves out, or gives no width, gets -1 (as wide as its
// content).
std::vector<int> columnWidthsInPoints(const std::string& text, int columns);

}  // namespace qb::qt
