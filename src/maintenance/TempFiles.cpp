/*
 * File steps for the temporary-folder operations, on std::filesystem with error codes and throwing
 * PlatformError only on purpose. MoveFiles takes the list from PlainFiles, copies each file
 * through the platform shell, then removes the original with DeleteFileForcibly; the shared cancel
 * flag stops the loop and is reset afterwards.
 */
#include "maintenance/TempFiles.h"

#include <algorithm>
#include <memory>
#include <system_error>

#include "host/platform/Error.h"
#include "maintenance/frmProgress.h"

namespace qb {

namespace fs = std::filesystem;

std::vector<fs::path> PlainFiles(const std::string& folder, bool hidden) {
  std::vector<fs::path> files;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return files;
  for (const fs::directory_entry& entry : it) {
    std::error_code statError;
    // is_regular_file follows links, so a link to a file would pass; the is_symlink test drops it.
    // An entry whose status cannot be read counts as not regular and is skipped.
    if (!entry.is_regular_file(statError) || entry.is_symlink(statError)) continue;
    if (!hidden && entry.path().filename().string().starts_with(".")) continue;
    files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool DeleteFileForcibly(const fs::path& file) {
  std::error_code error;
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add,
                  error);
  fs::remove(file, error);
  // Success is judged by the path being gone, read without following links, so a dangling link
  // left at the path still counts as present.
  return !fs::exists(fs::symlink_status(file, error));
}

void EnsurePrivateFolder(const std::string& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error || !fs::is_directory(folder, error)) {
    throw PlatformError(ErrPathNotFound, "Path not found: " + folder);
  }
  // Replaces the mode with owner read, write and search only, so a folder that already existed
  // also loses any group and other access.
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
  if (error) throw PlatformError(ErrPermissionDenied, "Permission denied: " + folder);
}

void OpenInFileManager(AddinContext& ctx, const std::string& folder) {
  try {
    ctx.platform.shell.open(folder);
  } catch (const std::exception&) {
  }
}

bool MoveFiles(AddinContext& ctx, const std::string& from, const std::string& to) {
  std::vector<fs::path> files = PlainFiles(from, true);
  std::unique_ptr<frmProgress> progress;
  if (files.size() > 21) {
    progress =
        std::make_unique<frmProgress>(ctx, ctx.text("Verschiebe... ", "Moving... "), files.size());
    progress->show(forms::ShowMode::Modeless);
  }
  bool ok = true;
  for (std::size_t i = 0; i < files.size() && !ctx.state.cancel; ++i) {
    try {
      ctx.platform.shell.copyFile(files[i].string(), (fs::path(to) / files[i].filename()).string());
      if (!DeleteFileForcibly(files[i])) ok = false;
    } catch (const std::exception&) {
      ok = false;
    }
    if (progress) progress->Step(i + 1);
  }
  if (progress && progress->loaded()) progress->unload();
  // Reset so the next operation does not start with a stale cancel.
  ctx.state.cancel = false;
  return ok;
}

}  // namespace qb
