/*
 * Turns errno values and GIO errors into the host's error numbers. It throws them as
 * PlatformError, with a text naming the action and the path. FolderMove also calls
 * numberForGioError to number failures it only records.
 */
#include "linux/desktop/FileErrors.h"

#include <gio/gio.h>

#include <cerrno>
#include <cstring>

#include "host/platform/Error.h"
#include "linux/common/ErrnoNumber.h"

namespace qb::desktop {

long numberForGioError(const GError* error) {
  // A null error, or one outside the G_IO_ERROR domain, gets the general path-access number.
  if (!error || error->domain != G_IO_ERROR) return ErrPathAccess;
  switch (error->code) {
    case G_IO_ERROR_NOT_FOUND:
      return ErrFileNotFound;
    case G_IO_ERROR_EXISTS:
      return ErrFileExists;
    case G_IO_ERROR_NO_SPACE:
      return ErrDiskFull;
    case G_IO_ERROR_PERMISSION_DENIED:
    // A read-only file system is reported as permission denied.
    case G_IO_ERROR_READ_ONLY:
      return ErrPermissionDenied;
    default:
      return ErrPathAccess;
  }
}

static std::string describe(const std::string& action, const std::string& path,
                            const char* reason) {
  return action + " '" + path + "': " + reason;
}

void throwErrno(int error, const std::string& action, const std::string& path) {
  throw PlatformError(linux_::errorNumberOf(error),
                      describe(action, path, linux_::errorTextOf(error).c_str()));
}

void throwGioError(const GError* error, const std::string& action, const std::string& path) {
  const long number = numberForGioError(error);
  // A null error still throws, with "unknown error" as the reason.
  const std::string reason = error ? error->message : "unknown error";
  throw PlatformError(
      number, describe(action, path,
                       (number == ErrDiskFull ? "Disk full (" + reason + ")" : reason).c_str()));
}

}  // namespace qb::desktop
