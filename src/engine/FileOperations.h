#pragma once

#include <ctime>
#include <string>

#include "host/AddinContext.h"

// The file operations the add-in's subsystems share, over the desktop's shell.
namespace qb {

// True when a file (not a folder) exists at path.
bool FileExists(AddinContext& ctx, const std::string& path);
// Copies one file without asking; 0 on success.
int CopyFile(AddinContext& ctx, const std::string& from, const std::string& to);
// Moves a file into the desktop's trash without asking; 0 on success.
int DeleteFile(AddinContext& ctx, const std::string& path);
// Moves every file of folder `from` into folder `to`, creating folders as needed. A file that
// cannot be moved (taken in the target, open elsewhere) stays in `from`.
void MoveFolder(AddinContext& ctx, const std::string& from, const std::string& to);
// The form of the path that 8-bit interfaces open; path itself when there is none.
std::string GetShortPath(AddinContext& ctx, const std::string& path);
// Sets the times selected by `which` (1 creation, 2 last access, 4 last write) to `date`; the
// file system keeps it as UTC, so the local wall-clock time of `date` is what the user sees.
// True on success.
bool SetFileTimeByDate(AddinContext& ctx, const std::string& path, int which, std::time_t date);
// Creates every missing level of the folder; true when it exists as a folder afterwards.
bool CheckFolderPath(AddinContext& ctx, const std::string& path);

}  // namespace qb
