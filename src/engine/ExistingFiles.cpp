#include "engine/ExistingFiles.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>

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

}  // namespace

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
  for (long i = 0; taken(path);) {
    path = folder + base + "(" + std::to_string(++i) + ")" + suffix;
  }
}

}  // namespace qb
