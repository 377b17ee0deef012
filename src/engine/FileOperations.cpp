#include "engine/FileOperations.h"

#include <chrono>
#include <filesystem>
#include <system_error>

namespace qb {
namespace {

namespace fs = std::filesystem;

constexpr char kSeparator = '/';

// The number a failed shell operation answers with: the host's own, or 75 when it gave none.
int failureNumber(const std::exception& error) {
  if (auto* platformError = dynamic_cast<const PlatformError*>(&error)) {
    if (platformError->number() != 0) return static_cast<int>(platformError->number());
  }
  return 75;
}

std::string withoutTrailingSeparator(std::string path) {
  while (path.size() > 1 && path.back() == kSeparator) path.pop_back();
  return path;
}

}  // namespace

bool FileExists(AddinContext& ctx, const std::string& path) {
  try {
    return ctx.platform.shell.fileExists(path);
  } catch (const std::exception&) {
    return false;
  }
}

int CopyFile(AddinContext& ctx, const std::string& from, const std::string& to) {
  try {
    if (!ctx.platform.shell.fileExists(from)) return 53;  // files only, never a folder
    ctx.platform.shell.copyFile(from, to);
    return 0;
  } catch (const std::exception& error) {
    return failureNumber(error);
  }
}

int DeleteFile(AddinContext& ctx, const std::string& path) {
  try {
    ctx.platform.shell.moveToTrash(path);
    return 0;
  } catch (const std::exception& error) {
    return failureNumber(error);
  }
}

void MoveFolder(AddinContext& ctx, const std::string& from, const std::string& to) {
  // Files that cannot be moved (open elsewhere, or taken in the target) stay behind; the caller
  // finds them there and tells the user to finish by hand.
  try {
    ctx.platform.shell.moveFolderContents(withoutTrailingSeparator(from),
                                          withoutTrailingSeparator(to));
  } catch (const std::exception&) {
  }
}

std::string GetShortPath(AddinContext& ctx, const std::string& path) {
  try {
    std::string shortPath = ctx.platform.shell.shortPath(path);
    return shortPath.empty() ? path : shortPath;
  } catch (const std::exception&) {
    return path;
  }
}

bool SetFileTimeByDate(AddinContext& ctx, const std::string& path, int which, std::time_t date) {
  try {
    ctx.platform.shell.setFileTimes(path, which, std::chrono::system_clock::from_time_t(date));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool CheckFolderPath(AddinContext& /*ctx*/, const std::string& path) {
  if (path.empty()) return false;
  std::error_code error;
  const fs::path folder(withoutTrailingSeparator(path));
  if (fs::is_directory(folder, error)) return true;  // the usual case: filed there before
  // Level by level from the top, so a level that exists as a file stops the walk with false
  // instead of being taken for a folder.
  fs::path level;
  for (const fs::path& part : folder) {
    level /= part;
    if (fs::is_directory(level, error)) continue;
    if (!fs::create_directory(level, error) && !fs::is_directory(level, error)) return false;
  }
  return fs::is_directory(folder, error);
}

}  // namespace qb
