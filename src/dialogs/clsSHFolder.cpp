/*
 * Runs the user interface's folder picker with the stored caption and start path, adds a trailing
 * separator to the answer and reports it through the signals.
 */
#include "dialogs/clsSHFolder.h"

#include <filesystem>

#include "forms/Dialogs.h"

namespace qb {

std::string clsSHFolder::BrowseForFolder(AddinContext& ctx, long, const std::string& prompt, long) {
  Initialized.emit();
  forms::FolderDialog dialog;
  dialog.title = Caption;
  dialog.prompt = prompt;
  dialog.initialFolder = DefaultPath;
  std::string chosen;
  try {
    chosen = ctx.forms.ui().folderDialog(dialog);
  } catch (const PlatformError&) {
    chosen.clear();
  }
  hWnd = 0;
  if (chosen.empty()) return "";
  if (chosen.back() != '/') chosen += '/';
  SelectionChanged.emit(chosen);
  // rfind at position 0 is a prefix test: with ValidFolder "/data/", "/data/x/" passes and
  // "/other/" fires ValidateFailed and returns "".
  if (!ValidFolder.empty() && chosen.rfind(ValidFolder, 0) != 0) {
    bool cancel = true;
    ValidateFailed.emit(chosen, cancel);
    return "";
  }
  // The trailing "/" would leave filename() empty, so the parent path is taken first: "/home/a/b/"
  // gives "b"; for "/" the name stays empty and DisplayName is the whole path.
  std::filesystem::path name = std::filesystem::path(chosen).parent_path().filename();
  DisplayName = name.empty() ? chosen : name.string();
  return chosen;
}

}  // namespace qb
