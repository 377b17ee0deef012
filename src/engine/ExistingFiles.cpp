#include "engine/ExistingFiles.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>
#include <unordered_map>

#include "engine/FileNames.h"

namespace qb {
namespace {

namespace fs = std::filesystem;

// Whether anything sits at the path, a dangling link included.
bool taken(const std::string& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

bool allDigits(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Per folder, name and extension: how many numbered variants were found taken, while a
// RememberTakenNames lives.
struct TakenCounts {
  int scopes = 0;
  std::unordered_map<std::string, long> counted;
};

TakenCounts& takenCounts() {
  thread_local TakenCounts counts;
  return counts;
}

}  // namespace

RememberTakenNames::RememberTakenNames() {
  ++takenCounts().scopes;
}

RememberTakenNames::~RememberTakenNames() {
  TakenCounts& counts = takenCounts();
  if (--counts.scopes == 0) counts.counted.clear();
}

int ExistingFilePolicyOf(const std::string& stored) {
  const auto first = stored.find_first_not_of(' ');
  if (first == std::string::npos) return kPolicyAsk;
  const auto last = stored.find_last_not_of(' ');
  long long value = 0;
  const char* end = stored.data() + last + 1;
  auto [stop, ec] = std::from_chars(stored.data() + first, end, value);
  if (ec != std::errc() || stop != end) return kPolicyAsk;
  if (value >= kPolicyNumber && value <= kPolicyReplace) return static_cast<int>(value);
  return kPolicyAsk;
}

void GetFreeFileName(AddinContext& /*ctx*/, std::string& path) {
  if (!taken(path)) return;
  const std::string folder = FolderOf(path);
  const std::string name = FileNameOf(path);
  const std::size_t dot = name.rfind('.');
  std::string base = dot == std::string::npos ? name : name.substr(0, dot);
  // "Report(2)" and "Report (2)" are counted on from "Report" and "Report ".
  const std::size_t open = base.find('(');
  if (open != std::string::npos) {
    std::string inner = base.substr(open + 1);
    if (!inner.empty()) inner.pop_back();
    if (allDigits(inner)) base.erase(open);
  }
  // A name without a dot gets no extension; an extension GetExtension does not take for one
  // is kept as it was, so the numbered file keeps its type.
  std::string suffix;
  if (dot != std::string::npos) {
    const std::string extension = GetExtension(name);
    suffix = "." + (extension.empty() ? name.substr(dot + 1) : extension);
  }
  TakenCounts& counts = takenCounts();
  // No path holds a NUL, so the key names one folder, name and extension.
  const std::string key = counts.scopes > 0 ? folder + '\0' + base + '\0' + suffix : "";
  long i = 0;
  if (counts.scopes > 0) {
    auto known = counts.counted.find(key);
    if (known != counts.counted.end()) i = known->second;
  }
  do {
    path = folder + base + "(" + std::to_string(++i) + ")" + suffix;
  } while (taken(path));
  if (counts.scopes > 0) counts.counted[key] = i - 1;
}

}  // namespace qb
