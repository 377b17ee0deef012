#pragma once

#include <string>

#include "host/AddinContext.h"

namespace qb {

// Asks for a folder to save e-mails into, until the user cancels or picks one that can be
// written; the pick (or "") lands in Folder.
class clsBrowseForFolder {
 public:
  std::string Folder;
  void BrowseForFolder(AddinContext& ctx, const std::string& startFolder);
};

}  // namespace qb
