#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "host/AddinContext.h"

// File steps shared by the temporary-folder operations.
namespace qb {

// The plain files of a folder in name order: no sub-folders, no links, and (unless asked for)
// no hidden files. Empty when the folder cannot be listed.
std::vector<std::filesystem::path> PlainFiles(const std::string& folder, bool hidden = false);
// Deletes a file, first making it writable; false when it is still there.
bool DeleteFileForcibly(const std::filesystem::path& file);
// Creates the folder with its parents when missing and makes it the user's alone (temporary
// copies of mail attachments are private data). Throws PlatformError when that fails.
void EnsurePrivateFolder(const std::string& folder);
// Opens a folder in the desktop's file manager; failures are ignored.
void OpenInFileManager(AddinContext& ctx, const std::string& folder);
// Moves the plain files of one folder into another (copy, then delete the original), with a
// progress window above 21 files; a set cancel flag stops it. True when nothing failed.
bool MoveFiles(AddinContext& ctx, const std::string& from, const std::string& to);

}  // namespace qb
