/*
 * Resolves the folders the add-in stores files in, each from a platform known folder or an
 * installer registry value, and returns them with a trailing '/'. Per-user folders come back as a
 * FolderResult that carries a localized message when the base folder is unknown or cannot be
 * created. The shared and program folders are returned only when they already exist, and as an
 * empty string otherwise.
 */
#include "settings/WellKnownFolders.h"

#include <filesystem>
#include <system_error>

#include "settings/SettingsStore.h"

namespace qb::settings {
namespace {

namespace fs = std::filesystem;

std::string withSeparator(std::string path) {
  // Empty stays empty, so callers can still detect a missing base; for example "/home/u/Documents"
  // becomes "/home/u/Documents/".
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

bool isDirectory(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

FolderResult programSubFolder(const std::string& base, const std::string& error, bool create) {
  if (base.empty()) return {"", error};
  const std::string path = withSeparator(base) + "Korvex/Quillbox/";
  if (create) {
    std::error_code ec;
    fs::create_directories(path, ec);
    // An error is ignored when the folder exists anyway, so only a folder that is truly absent
    // fails.
    if (ec && !isDirectory(path)) return {"", error};
  }
  return {path, ""};
}

}  // namespace

FolderResult GetUserFolder(KnownFolders& folders, const std::string& language, bool nameOnly) {
  const std::string error =
      language == "German" ? "Fehler beim Ermitteln des Systemordners \"Eigene Dateien/Dokumente\"."
                           : "Error while retrieving sytem folder \"(My) Documents\".";
  return programSubFolder(folders.documents(), error, !nameOnly);
}

FolderResult GetAppDataFolder(KnownFolders& folders, const std::string& language) {
  const std::string error = language == "German"
                                ? "Fehler beim Ermitteln des Ordners \"Anwendungsdaten\"."
                                : "Error while retrieving folder \"Application Data\".";
  return programSubFolder(folders.applicationData(), error, true);
}

std::string GetSharedFolder(KnownFolders& folders) {
  const std::string common = folders.commonApplicationData();
  if (common.empty()) return "";
  const std::string path = withSeparator(common) + "Korvex Shared/";
  return isDirectory(path) ? path : "";
}

std::string MachineSetting(Registry& registry, const std::string& name) {
  return RegRead(registry, RegRoot::LocalMachine, kMachineSettingsKey, name);
}

std::string GetProgramFolder(Registry& registry) {
  // A missing InstallPath reads as "", stays "" here, and isDirectory rejects it.
  const std::string path = withSeparator(MachineSetting(registry, "InstallPath"));
  return isDirectory(path) ? path : "";
}

}  // namespace qb::settings
