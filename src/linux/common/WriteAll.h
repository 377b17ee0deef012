#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qb::linux_ {

// Writes all of `data`, resuming after interruptions and short writes; false with errno set
// when the system refuses (never throws, for callers with error rules of their own, such as
// GMime's streams).
bool writeFully(int fd, const char* data, std::size_t len);

// The same, throwing PlatformError "`what`: reason" when the system refuses.
void writeAll(int fd, std::string_view bytes, const std::string& what);

}  // namespace qb::linux_
