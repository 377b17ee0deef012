#include "linux/desktop/FileErrors.h"

#include <gio/gio.h>

#include <cerrno>
#include <cstring>

#include "host/platform/Error.h"

namespace qb::desktop {

long numberForErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return ErrFileNotFound;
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

long numberForGioError(const GError* error) {
  if (!error || error->domain != G_IO_ERROR) return ErrPathAccess;
  switch (error->code) {
    case G_IO_ERROR_NOT_FOUND:
      return ErrFileNotFound;
    case G_IO_ERROR_EXISTS:
      return ErrFileExists;
    case G_IO_ERROR_PERMISSION_DENIED:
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
  throw PlatformError(numberForErrno(error), describe(action, path, std::strerror(error)));
}

void throwGioError(const GError* error, const std::string& action, const std::string& path) {
  throw PlatformError(numberForGioError(error),
                      describe(action, path, error ? error->message : "unknown error"));
}

}  // namespace qb::desktop
