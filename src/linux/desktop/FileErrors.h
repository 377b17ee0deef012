#pragma once

#include <glib.h>

#include <string>

namespace qb::desktop {

// The host's error numbers for file failures, so the add-in's handlers see what they would see
// on Windows.
enum FileErrorNumber : long {
  ErrFileNotFound = 53,
  ErrFileExists = 58,
  ErrPermissionDenied = 70,
  ErrPathAccess = 75,
};

long numberForErrno(int error);
long numberForGioError(const GError* error);

// Throws PlatformError with `action` and `path` in the description, e.g. "Cannot copy
// '/a/b.txt': No such file or directory".
[[noreturn]] void throwErrno(int error, const std::string& action, const std::string& path);
[[noreturn]] void throwGioError(const GError* error, const std::string& action,
                                const std::string& path);

}  // namespace qb::desktop
