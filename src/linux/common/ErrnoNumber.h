#pragma once

#include <string>

#include "host/platform/Error.h"

namespace qb::linux_ {

// The host's error number for a failed system call's errno: a full disk or used-up quota is
// ErrDiskFull, a denied or read-only target ErrPermissionDenied, a missing file ErrFileNotFound,
// a path through something that is no folder ErrPathNotFound, an existing target ErrFileExists,
// anything else ErrPathAccess. Callers that mean a missing folder map ENOENT themselves.
ErrorNumber errorNumberOf(int errnoValue);

// The reason to put in an error's description: the system's text, led by "Disk full" when the
// disk or the quota is used up, so that the user reads what to do about it.
std::string errorTextOf(int errnoValue);

// The error to throw for a failed system call: "`what`: reason" with the number above. The
// second form gives `whenMissing` for ENOENT, for callers that know what is missing (the folder
// of a file to be created is ErrPathNotFound).
PlatformError errnoError(int errnoValue, const std::string& what);
PlatformError errnoError(int errnoValue, const std::string& what, ErrorNumber whenMissing);

}  // namespace qb::linux_
