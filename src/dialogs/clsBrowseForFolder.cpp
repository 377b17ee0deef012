/*
 * Asks for a writable folder to save e-mails into, starting at startFolder, and stores the answer
 * in Folder.
 */
#include "dialogs/clsBrowseForFolder.h"

#include "dialogs/Pickers.h"

namespace qb {

void clsBrowseForFolder::BrowseForFolder(AddinContext& ctx, const std::string& startFolder) {
  Folder = BrowseForWritableFolder(
      ctx, "Bitte wählen Sie einen Ordner zum Speichern der E-Mails aus:", startFolder);
}

}  // namespace qb
