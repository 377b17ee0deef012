/*
 * Turns a list's ColumnWidths text into one width in points per column. The text is cut at each
 * ";" and each part is trimmed. Its leading run of digits and decimal marks is read as the number,
 * and what follows is read as a unit that sets the factor to points. A part that does not start
 * that way, such as "auto", gives -1.
 */
#include "linux/qt/ColumnWidths.h"

#include <cctype>
#include <cstdlib>

namespace qb::qt {

namespace {

std::string trimmed(const std::string& text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

int points(const std::string& part) {
  const std::string text = trimmed(part);
  if (text.empty()) return -1;
  // Both decimal marks: the add-in's forms were written on German and English systems.
  std::string number;
  std::size_t at = 0;
  for (; at < text.size() &&
         (std::isdigit(static_cast<unsigned char>(text[at])) || text[at] == '.' || text[at] == ',');
       ++at) {
    number += text[at] == ',' ? '.' : text[at];
  }
  if (number.empty()) return -1;
  const double value = std::strtod(number.c_str(), nullptr);
  const std::string unit = trimmed(text.substr(at));
  double factor = 1;
  if (unit == "cm") factor = 72 / 2.54;
  if (unit == "mm") factor = 72 / 25.4;
  if (unit == "in") factor = 72;
  // Rounds half up. For example, "2 cm" gives 2 × 72/2.54 ≈ 56.69, so 57. A unit that is not cm,
  // mm or in keeps the factor 1 and counts as points.
  return static_cast<int>(value * factor + 0.5);
}

}  // namespace

std::vector<int> columnWidthsInPoints(const std::string& text, int columns) {
  std::vector<int> widths(columns > 0 ? columns : 0, -1);
  std::size_t start = 0;
  // Parts beyond `columns` are dropped. For example, "72;0" with three columns gives {72, 0, -1}.
  for (int column = 0; column < columns && start <= text.size(); ++column) {
    const std::size_t end = text.find(';', start);
    widths[column] = points(text.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return widths;
}

}  // namespace qb::qt
