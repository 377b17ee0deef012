/*
 * Turns filter text into description and pattern pairs: the text is split on "|" or NUL, and the
 * parts are taken two at a time.
 */
#include "forms/Dialogs.h"

namespace qb::forms {

namespace {

std::vector<std::string> splitFilterParts(const std::string& text) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : text) {
    if (c == '|' || c == '\0') {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  // Empty parts between separators are kept so the pairs stay aligned; only a trailing empty part
  // is dropped.
  if (!part.empty()) parts.push_back(part);
  return parts;
}

}  // namespace

std::vector<FileFilter> parseFileFilter(const std::string& text) {
  std::vector<std::string> parts = splitFilterParts(text);
  std::vector<FileFilter> filters;
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i + 1].empty()) continue;
    filters.push_back({parts[i], parts[i + 1]});
  }
  return filters;
}

}  // namespace qb::forms
