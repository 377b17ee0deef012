#pragma once

#include <glib.h>

#include <string>

#include "host/platform/Error.h"

namespace qb::desktop {

// The host's number for a GIO failure, as errorNumberOf gives it for an errno.
long numberForGioError(const GError* error);

// Throws PlatformError with `action` and `path` in the description, e.g. "Cannot copy
// '/a/b.txt': No such file or directory".
[[noreturn]] void throwErrno(int error, const std::string& action, const std::string& path);
[[noreturn]] void throwGioError(const GError* error, const std::string& action,
                                const std::string& path);

}  // namespace qb::desktop
