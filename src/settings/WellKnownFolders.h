#pragma once

#include <string>

#include "host/platform/KnownFolders.h"
#include "host/platform/Registry.h"

namespace qb::settings {

// The machine-wide values the installer writes, read-only.
inline constexpr const char* kMachineSettingsKey = "SOFTWARE\\Korvex\\Quillbox\\Settings";

// A folder path, or the message to show when the folder could not be determined (in the
// language given). Paths end with the separator, as the add-in joins names to them directly.
struct FolderResult {
  std::string path;
  std::string error;
};

// The user's documents folder + "Korvex/Quillbox/", created with its parents unless only the
// name is wanted.
FolderResult GetUserFolder(KnownFolders& folders, const std::string& language,
                           bool nameOnly = false);
// The user's application-data folder + "Korvex/Quillbox/", created when missing.
FolderResult GetAppDataFolder(KnownFolders& folders, const std::string& language);
// The common data folder + "Korvex Shared/"; "" when it does not exist.
std::string GetSharedFolder(KnownFolders& folders);
// The installer's "InstallPath" with a trailing separator; "" when it does not exist.
std::string GetProgramFolder(Registry& registry);
// A machine-wide value; "" when missing.
std::string MachineSetting(Registry& registry, const std::string& name);

}  // namespace qb::settings
