/*
 * Moves every entry of one folder into another. run checks the source and the nesting, creates the
 * target, then moveContents walks the names while moveEntry tries one g_file_move for each. A
 * folder that meets an existing folder, or cannot be renamed across file systems, goes through
 * mergeFolder, which recurses through moveContents. Failures do not stop the walk: noteFailure
 * records each one, and run throws once at the end listing them all. leftBehind_ and firstNumber_
 * are never cleared, so they gather the failures of every run on one object.
 */
#include "linux/desktop/FolderMove.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "host/platform/Error.h"
#include "linux/common/GLibHandles.h"
#include "linux/desktop/FileErrors.h"

namespace qb::desktop {

using linux_::GCharPtr;
using linux_::GErrorPtr;
using linux_::GObjectRef;

namespace {

GObjectRef<GFile> fileFor(const std::string& path) {
  return GObjectRef<GFile>::adopt(g_file_new_for_path(path.c_str()));
}

std::string pathOf(GFile* file) {
  GCharPtr path(g_file_get_path(file));
  // g_file_get_path may give null, which becomes "".
  return path.get() ? path.get() : "";
}

bool isFolder(GFile* file) {
  // NOFOLLOW_SYMLINKS means a link to a folder is not treated as a folder, so it is moved as the
  // link itself.
  return g_file_query_file_type(file, G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr) ==
         G_FILE_TYPE_DIRECTORY;
}

// The names are read before anything moves, so the listing does not change under our feet.
std::vector<std::string> childNames(GFile* folder, GErrorPtr& error) {
  std::vector<std::string> names;
  auto children = GObjectRef<GFileEnumerator>::adopt(
      g_file_enumerate_children(folder, G_FILE_ATTRIBUTE_STANDARD_NAME,
                                G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, error.out()));
  // When the listing cannot start, no names come back and the caller sees the failure in `error`.
  if (!children) return names;
  // The loop ends on null, which means either the end or an error. out() clears the slot before
  // each call, so only an error from the final call remains, and the names read before it are
  // still returned.
  while (GFileInfo* info = g_file_enumerator_next_file(children.get(), nullptr, error.out())) {
    auto owned = GObjectRef<GFileInfo>::adopt(info);
    names.emplace_back(g_file_info_get_name(info));
  }
  return names;
}

bool isInside(const std::string& inner, const std::string& outer) {
  std::error_code ec;
  // weakly_canonical resolves ".", ".." and links in the existing part of a path, so "/x/a/../b"
  // and "/x/b" compare equal.
  auto a = std::filesystem::weakly_canonical(inner, ec);
  auto b = std::filesystem::weakly_canonical(outer, ec);
  // Compares whole path components. With from "/x/a", the target "/x/a/b" is inside and so is
  // "/x/a" itself, but "/x/ab" is not.
  auto [end, rest] = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
  return end == b.end();
}

}  // namespace

FolderMove::FolderMove(std::string from, std::string to)
    : from_(std::move(from)), to_(std::move(to)) {}

void FolderMove::run() {
  auto from = fileFor(from_);
  auto to = fileFor(to_);
  if (!isFolder(from.get()))
    throw PlatformError(ErrFileNotFound, "Cannot move from '" + from_ + "': no such folder");
  if (isInside(to_, from_))
    throw PlatformError(ErrPathAccess,
                        "Cannot move '" + from_ + "' into its own sub-folder '" + to_ + "'");
  GErrorPtr error;
  // A target that already exists is accepted, and the contents merge into it.
  if (!g_file_make_directory_with_parents(to.get(), nullptr, error.out()) &&
      !g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_EXISTS))
    throwGioError(error.get(), "Cannot create", to_);
  moveContents(from.get(), to.get());
  // Success only when no failure was recorded.
  if (leftBehind_.empty()) return;
  std::string list;
  for (const auto& line : leftBehind_) list += "\n" + line;
  // The first failure's number stands for the whole move, and the text lists one line per entry
  // left behind.
  throw PlatformError(firstNumber_,
                      "Not everything in '" + from_ + "' could be moved to '" + to_ + "':" + list);
}

void FolderMove::moveContents(GFile* from, GFile* to) {
  GErrorPtr error;
  auto names = childNames(from, error);
  // An unreadable listing is recorded, yet any names read before the error are still moved.
  if (error) noteFailure(from, numberForGioError(error.get()), error.message());
  for (const auto& name : names) {
    auto source = GObjectRef<GFile>::adopt(g_file_get_child(from, name.c_str()));
    auto target = GObjectRef<GFile>::adopt(g_file_get_child(to, name.c_str()));
    moveEntry(source.get(), target.get());
  }
}

void FolderMove::moveEntry(GFile* source, GFile* target) {
  GErrorPtr error;
  // Without G_FILE_COPY_OVERWRITE a taken name fails instead of being replaced.
  if (g_file_move(source, target, GFileCopyFlags(G_FILE_COPY_NOFOLLOW_SYMLINKS), nullptr, nullptr,
                  nullptr, error.out()))
    return;
  bool folder = isFolder(source);
  // A merge needs folders on both sides; a file meeting a folder, or a folder meeting a file, is
  // recorded as a failure.
  bool merge = g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_EXISTS) && isFolder(target);
  // GIO gives WOULD_RECURSE when a folder cannot be renamed, as across file systems, rather than
  // copying it recursively itself.
  bool acrossVolumes = g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_WOULD_RECURSE);
  if (folder && (merge || acrossVolumes))
    mergeFolder(source, target);
  else if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_EXISTS))
    noteFailure(source, ErrFileExists, "a file of that name exists in the target");
  else
    noteFailure(source, numberForGioError(error.get()), error.message());
}

void FolderMove::mergeFolder(GFile* source, GFile* target) {
  GErrorPtr error;
  // In a merge the target exists, so EXISTS is accepted. Across volumes the folder is created
  // here.
  if (!g_file_make_directory(target, nullptr, error.out()) &&
      !g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_EXISTS)) {
    noteFailure(source, numberForGioError(error.get()), error.message());
    return;
  }
  moveContents(source, target);
  // Only an emptied folder goes; one that still holds a file left behind stays.
  g_file_delete(source, nullptr, nullptr);
}

void FolderMove::noteFailure(GFile* source, long number, const std::string& reason) {
  // Zero means no failure yet, so only the first number is kept.
  if (!firstNumber_) firstNumber_ = number;
  leftBehind_.push_back(pathOf(source) + ": " + reason);
}

}  // namespace qb::desktop
