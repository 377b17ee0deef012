/*
 * Builds the paths of attachment copies in the temporary folders and puts the original's
 * attachments there. CheckFile leaves a newer copy in place and otherwise writes the attachment
 * afresh.
 */
#include "reply/ReplyFiles.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <system_error>

namespace qb {

namespace fs = std::filesystem;

std::string CopyPathIn(const std::string& folder, const std::string& fileName) {
  // The name is cut at a NUL and "/" becomes "_", so "a/../b" becomes "a_.._b"; an empty name, "."
  // or ".." becomes "attachment".
  std::string name = fileName.substr(0, fileName.find('\0'));
  std::replace(name.begin(), name.end(), '/', '_');
  if (name.empty() || name == "." || name == "..") name = "attachment";
  return folder + name;
}

bool IsNewerThan(const std::string& path, std::time_t when) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (error || !fs::is_regular_file(status)) return false;
  const auto written = fs::last_write_time(path, error);
  if (error) return false;
  // The file clock is converted to system time so the comparison with `when` is in time_t seconds,
  // strictly later.
  const auto system = std::chrono::file_clock::to_sys(written);
  return std::chrono::system_clock::to_time_t(system) > when;
}

bool CheckFile(AddinContext&, ReplyCheck& check, const std::string& path, long index) {
  try {
    if (!check.originalAttachments || check.originalAttachments->Count() < index) return false;
    // A copy written after the original was created is taken as the user's edit and kept.
    if (check.original && IsNewerThan(path, check.original->CreationTime())) return true;
    std::error_code error;
    fs::remove(path, error);  // a link of that name goes itself; what it points to stays
    check.originalAttachments->Item(index)->SaveAsFile(path);
    // True only for a regular file at that path itself, not a link to one.
    return fs::is_regular_file(fs::symlink_status(path, error));
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace qb
