#pragma once

#include <string>

#include "host/AddinContext.h"
#include "host/platform/Signal.h"

namespace qb {

// The folder-browse dialog with its options, answered by the user interface's folder picker.
// Options the picker cannot show (status line, file list, edit box, dialog style) are kept for
// the windows that can.
class clsSHFolder {
 public:
  std::string DefaultPath;  // selected when the dialog opens
  long DefaultPIDL = 0;     // a special folder selected instead (0: none)
  std::string Caption;
  std::string StatusText;
  bool StatusTextArea = false;
  std::string ValidFolder;  // only folders below this prefix may be chosen ("" any)
  bool IncludeFiles = false;
  bool EditBox = false;
  bool NewDialog = true;
  std::string DisplayName;  // of the chosen folder, after browsing
  long hWnd = 0;            // the dialog while it is open

  Signal<> Initialized;
  Signal<const std::string&> SelectionChanged;
  Signal<const std::string&, bool&> ValidateFailed;  // typed text, cancel

  // The chosen folder with a trailing separator; "" when cancelled or when the choice lies
  // outside ValidFolder.
  std::string BrowseForFolder(AddinContext& ctx, long ownerWindow = 0,
                              const std::string& prompt = "Bitte wählen Sie einen Ordner aus:",
                              long root = 0);
};

}  // namespace qb
