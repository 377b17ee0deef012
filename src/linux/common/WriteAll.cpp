/*
 * Loops write(2) until every byte is out. writeAll turns the boolean result into a thrown
 * PlatformError.
 */
#include "linux/common/WriteAll.h"

#include <unistd.h>

#include <cerrno>

#include "linux/common/ErrnoNumber.h"

namespace qb::linux_ {

bool writeFully(int fd, const char* data, std::size_t len) {
  while (len > 0) {
    const ssize_t n = ::write(fd, data, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that moves zero bytes would loop for ever, so it ends the loop as EIO.
      if (n == 0) errno = EIO;
      return false;
    }
    data += n;
    len -= static_cast<std::size_t>(n);
  }
  return true;
}

void writeAll(int fd, std::string_view bytes, const std::string& what) {
  if (!writeFully(fd, bytes.data(), bytes.size())) throw errnoError(errno, what);
}

}  // namespace qb::linux_
