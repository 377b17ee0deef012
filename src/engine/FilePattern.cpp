#include <string>
#include <vector>

#include "engine/FileNames.h"
#include "engine/FilePattern.h"
#include "engine/Utf8Text.h"

namespace qb {

namespace {

// A text cut into its characters, so that a "?" of a pattern stands for one letter of a name
// whatever its length in bytes.
std::vector<std::string> characters(const std::string& text) {
  std::vector<std::string> out;
  for (char c : text) {
    if (IsUtf8Continuation(c) && !out.empty()) {
      out.back() += c;
    } else {
      out.emplace_back(1, c);
    }
  }
  return out;
}

bool contains(const std::string& text, char c) {
  return text.find(c) != std::string::npos;
}

// The names without extension after the name has been adapted to the pattern's wildcards.
bool sameBaseName(const std::string& pattern, const std::string& name) {
  std::string base = GetName(name);
  ChangeName(GetName(pattern), base, true);
  return GetName(pattern) == base;
}

}  // namespace

void ChangeName(const std::string& pattern, std::string& name, bool starMode) {
  const std::vector<std::string> patternChars = characters(pattern);
  if (starMode && contains(pattern, '*')) {
    std::size_t star = 0;
    while (patternChars[star] != "*") ++star;
    name = Utf8Left(name, star) + "*";
  }
  if (!contains(pattern, '?')) return;
  std::vector<std::string> nameChars = characters(name);
  std::string adapted;
  for (std::size_t i = 0; i < nameChars.size(); ++i) {
    adapted += i < patternChars.size() && patternChars[i] == "?" ? "?" : nameChars[i];
  }
  name = adapted;
}

bool CheckPattern(const std::string& pattern, const std::string& name) {
  if (pattern == "*.*") return true;
  if (pattern.rfind("*.", 0) == 0) return GetExtension(pattern) == GetExtension(name);
  if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0) {
    return sameBaseName(pattern, name);
  }
  const bool wildcards = contains(pattern, '*') || contains(pattern, '?');
  if (!wildcards || !contains(pattern, '.')) return pattern == name;
  return GetExtension(pattern) == GetExtension(name) && sameBaseName(pattern, name);
}

}  // namespace qb
