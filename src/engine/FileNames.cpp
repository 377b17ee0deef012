#include "engine/FileNames.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "engine/Utf8Text.h"

namespace qb {
namespace {

constexpr char kSeparator = '/';

// The characters that Windows forbids in a name, plus "#", which breaks the file: links of the
// attachment comment, and ";", which separates the fields of an attachment record (a filed
// name that kept it would not be found again through its record). "/" is our separator; "\" is
// Windows' one, so a filed tree copied there must not hold it either.
constexpr std::string_view kAlwaysInvalid = "/\\:<>|#\";";
constexpr std::string_view kWildcards = "?*";
constexpr std::string_view kReplaced = "?/\\:<>|#\";*";

bool isControl(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

// The device names that Windows reserves in every folder, with or without an extension.
bool isReservedDeviceName(std::string_view name) {
  std::string stem(name.substr(0, name.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  stem = AsciiLower(stem);
  static constexpr std::array<std::string_view, 4> kPlain{"con", "prn", "aux", "nul"};
  if (std::find(kPlain.begin(), kPlain.end(), stem) != kPlain.end()) return true;
  return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) &&
         stem[3] >= '1' && stem[3] <= '9';
}

// Names that came from a mail must not lead out of the folder ("..", "."), hide themselves
// (".profile") or name a device when the tree is copied to Windows.
bool makeWholeNameSafe(std::string& name) {
  if (name.empty()) return false;
  if (name.find_first_not_of(". ") == std::string::npos) {
    std::replace(name.begin(), name.end(), '.', '_');
    std::replace(name.begin(), name.end(), ' ', '_');
    return true;
  }
  bool changed = false;
  if (name.front() == '.') {
    name.front() = '_';
    changed = true;
  }
  if (isReservedDeviceName(name)) {
    name.insert(0, "_");
    changed = true;
  }
  return changed;
}

// The position of the last dot of the path's last component; npos when it has none, so a dot
// in a folder name never makes an extension.
std::size_t lastDotOfName(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return dot;
  const std::size_t separator = name.rfind(kSeparator);
  if (separator != std::string::npos && separator > dot) return std::string::npos;
  return dot;
}

}  // namespace

std::string GetExtension(const std::string& name) {
  const std::size_t dot = lastDotOfName(name);
  if (dot == std::string::npos) return "";
  const std::string extension = name.substr(dot + 1);
  if (extension.find_first_of("?&=") != std::string::npos) return "";
  if (Utf8Length(extension) > 10) return "";
  return AsciiLower(extension);
}

std::string GetName(const std::string& name) {
  const std::size_t dot = lastDotOfName(name);
  if (dot == std::string::npos) return "";
  return name.substr(0, dot);
}

std::string FileNameOf(const std::string& path) {
  const std::size_t separator = path.rfind(kSeparator);
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string FolderOf(const std::string& path) {
  const std::size_t separator = path.rfind(kSeparator);
  return separator == std::string::npos ? "" : path.substr(0, separator + 1);
}

bool InvalidNamePart(std::string& part, bool wildcardsInvalid) {
  bool found = std::any_of(part.begin(), part.end(), [&](char c) {
    return kAlwaysInvalid.find(c) != std::string_view::npos || isControl(c) ||
           (wildcardsInvalid && kWildcards.find(c) != std::string_view::npos);
  });
  if (!found) return false;
  for (char& c : part) {
    if (kReplaced.find(c) != std::string_view::npos || isControl(c)) c = '_';
  }
  return true;
}

bool InvalidFileName(std::string& name, bool wildcardsInvalid) {
  const bool invalidCharacter = InvalidNamePart(name, wildcardsInvalid);
  const bool unsafeName = makeWholeNameSafe(name);
  return invalidCharacter || unsafeName;
}

void InvalidPath(std::string& path) {
  std::string cleaned;
  cleaned.reserve(path.size());
  for (char c : path) {
    if (c == '\'') continue;
    // ";" as in names: a filed path goes whole into an attachment record.
    const bool invalid = std::string_view("?<>|\"*:\\;").find(c) != std::string_view::npos;
    cleaned += invalid || isControl(c) ? '_' : c;
  }
  // A level named like a device could not be copied to Windows; give it the same "_" a file of
  // that name gets.
  std::string out;
  std::size_t start = 0;
  while (start <= cleaned.size()) {
    std::size_t end = cleaned.find(kSeparator, start);
    if (end == std::string::npos) end = cleaned.size();
    std::string level = cleaned.substr(start, end - start);
    if (isReservedDeviceName(level)) level.insert(0, "_");
    out += level;
    if (end < cleaned.size()) out += kSeparator;
    start = end + 1;
  }
  path = out;
}

}  // namespace qb
