/*
 * Turns ";"-joined text into a list of items and back; neither direction keeps empty items, so a
 * round trip can shorten a list.
 */
#include "settings/ListText.h"

namespace qb::settings {

std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  // "a;;b;" yields "a" and "b": each empty stretch between separators is skipped.
  while (start <= text.size()) {
    std::size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) items.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return items;
}

std::string JoinList(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) {
    if (!text.empty()) text += ';';
    text += item;
  }
  return text;
}

}  // namespace qb::settings
