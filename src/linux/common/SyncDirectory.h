#pragma once

#include <filesystem>

namespace qb::linux_ {

// Syncs a folder so that the names created, renamed and removed in it survive a power loss.
// Throws PlatformError with the folder and the system's reason.
void syncDirectory(const std::filesystem::path& dir);

}  // namespace qb::linux_
