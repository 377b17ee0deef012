#pragma once

#include <filesystem>
#include <string>

#include "host/AddinContext.h"

namespace qb {

// The system's own temporary folder: "~tmp" beside the user's documents folder, created when
// missing, with a trailing separator; "" when the documents folder is unknown.
inline std::string GetTempFolder(AddinContext& ctx) {
  std::string documents = ctx.platform.knownFolders.documents();
  while (!documents.empty() && documents.back() == '/') documents.pop_back();
  const auto slash = documents.find_last_of('/');
  if (documents.empty() || slash == std::string::npos) return "";
  const std::string folder = documents.substr(0, slash + 1) + "~tmp/";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return ec ? "" : folder;
}

// The system's own temporary folder and Outlook's secure temporary attachment folder. Until the
// maintenance extras are built: nothing to delete, nothing to empty (and so no reason to keep
// a window open), no warning switched.
inline void DeleteTempFolder(AddinContext&) {}
// Empties Outlook's temporary attachment folder; true cancels the close that asked for it.
inline bool ExtrasAttachmentsFolderEmpty(AddinContext&, bool /*closing*/) {
  return false;
}
inline void DisableHyperlinkWarning(AddinContext&) {}

}  // namespace qb
