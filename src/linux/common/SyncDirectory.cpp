/*
 * Makes a folder's entries durable by opening it read-only as a directory and fsyncing it. The Fd
 * closes the descriptor on return and when fsync throws.
 */
#include "linux/common/SyncDirectory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "linux/common/ErrnoNumber.h"
#include "linux/common/Fd.h"

namespace qb::linux_ {

void syncDirectory(const std::filesystem::path& dir) {
  Fd fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) throw errnoError(errno, "Cannot open " + dir.string());
  if (::fsync(fd.get()) != 0) throw errnoError(errno, "Cannot sync " + dir.string());
}

}  // namespace qb::linux_
