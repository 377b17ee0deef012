/*
 * Turns a failed system call's errno into the host's PlatformError: errorNumberOf picks the
 * number, errorTextOf the wording, and errnoError joins them behind the caller's `what`. Both use
 * isDiskFull, so ENOSPC and EDQUOT always get ErrDiskFull and the "Disk full" lead together.
 */
#include "linux/common/ErrnoNumber.h"

#include <cerrno>
#include <cstring>

namespace qb::linux_ {

namespace {

bool isDiskFull(int errnoValue) {
  return errnoValue == ENOSPC || errnoValue == EDQUOT;
}

}  // namespace

ErrorNumber errorNumberOf(int errnoValue) {
  if (isDiskFull(errnoValue)) return ErrDiskFull;
  switch (errnoValue) {
    case ENOENT:
      return ErrFileNotFound;
    case ENOTDIR:
      return ErrPathNotFound;
    case EEXIST:
    case ENOTEMPTY:
      return ErrFileExists;
    case EACCES:
    case EPERM:
    case EROFS:
      return ErrPermissionDenied;
    default:
      return ErrPathAccess;
  }
}

std::string errorTextOf(int errnoValue) {
  const std::string reason = std::strerror(errnoValue);
  return isDiskFull(errnoValue) ? "Disk full (" + reason + ")" : reason;
}

PlatformError errnoError(int errnoValue, const std::string& what) {
  return PlatformError(errorNumberOf(errnoValue), what + ": " + errorTextOf(errnoValue));
}

// Only ENOENT is remapped. The text stays the system's own reason, so only the number tells a
// missing folder from a missing file.
PlatformError errnoError(int errnoValue, const std::string& what, ErrorNumber whenMissing) {
  const ErrorNumber number = errnoValue == ENOENT ? whenMissing : errorNumberOf(errnoValue);
  return PlatformError(number, what + ": " + errorTextOf(errnoValue));
}

}  // namespace qb::linux_
