#include "maintenance/RelinkPath.h"

#include "engine/Utf8Text.h"

namespace qb {

namespace {

constexpr char kSeparator = '/';

}  // namespace

std::string WithTrailingSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != kSeparator) folder += kSeparator;
  return folder;
}

std::string RelinkPath(const std::string& path, const std::string& oldFolder,
                       const std::string& newFolder, bool& changed) {
  changed = false;
  const std::string oldDir = WithTrailingSeparator(oldFolder);
  if (oldDir.empty()) return path;
  const auto cut = path.rfind(kSeparator);
  if (cut == std::string::npos) return path;
  const std::string dir = path.substr(0, cut + 1);
  const std::string name = path.substr(cut + 1);
  if (dir.size() < oldDir.size() || LowerCase(dir.substr(0, oldDir.size())) != LowerCase(oldDir))
    return path;
  // What lies between the old folder and the file: without a leading separator, with a
  // trailing one.
  std::string rest = dir.substr(oldDir.size());
  while (!rest.empty() && rest.front() == kSeparator) rest.erase(0, 1);
  rest = WithTrailingSeparator(rest);
  changed = true;
  // The new folder gets its separator too: "/new" + "2009/" must not become "/new2009/".
  return WithTrailingSeparator(newFolder) + rest + name;
}

}  // namespace qb
