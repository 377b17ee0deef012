#include "DialogDriving.h"

#include <algorithm>
#include <ostream>

#include "engine/SwapOutRun.h"
#include "forms/UserActions.h"
#include "host/platform/Error.h"
#include "linux/common/DeferredSync.h"
#include "linux/console/ConsoleText.h"
#include "linux/maildir/MaildirUi.h"

namespace qb::app {

using namespace forms;

// The entry ids of --selection: its value and the words after the command.
std::vector<std::string> selectionIds(const CommandLine& line) {
  std::vector<std::string> ids;
  if (!line.has("--selection")) return ids;
  ids.push_back(line.option("--selection"));
  ids.insert(ids.end(), line.words.begin() + 1, line.words.end());
  return ids;
}

void selectMails(HostProgram& host, const std::vector<std::string>& ids) {
  auto& session = *host.application().Session();
  std::vector<Ref<ol::OutlookItem>> items;
  for (const std::string& id : ids) {
    try {
      items.push_back(session.GetItemFromID(id));
    } catch (const std::exception&) {
      throw UsageError("no mail has the entry id \"" + id + "\"");
    }
  }
  auto explorer = std::dynamic_pointer_cast<maildir::MaildirExplorer>(host.explorer());
  explorer->SetCurrentFolder(items.front()->Parent());
  explorer->select(items);
}

// The folder picker of the dialog answers with the folder of --folder, as a user picks it.
void answerFolderPicker(HostProgram& host, const std::string& folderPath) {
  Ref<safe::RDOSession> session = host.components().CreateRDOSession();
  session->SetMAPIOBJECT(host.application().Session()->MAPIOBJECT());
  Ref<safe::RDOFolder> folder;
  try {
    folder = session->GetFolderFromPath(folderPath);
  } catch (const std::exception&) {
  }
  if (!folder) throw UsageError("no folder has the path \"" + folderPath + "\"");
  host.components().folderPicker = [folder](Ref<safe::RDOFolder>) { return folder; };
}

void press(Form& dialog, const std::string& control) {
  if (!user::click(dialog, control)) throw UsageError("the dialog refused " + control);
}

bool pressInBatch(Form& dialog, const std::string& control, std::ostream& err) {
  linux_::DeferredSync batch;
  press(dialog, control);
  try {
    batch.finish();
  } catch (const PlatformError& error) {
    err << "quillbox: " << error.what() << "\n";
    return false;
  }
  return true;
}

frmSwapOut& openProcessDialog(const CommandLine& line, HostProgram& host, bool saveEmails) {
  const std::vector<std::string> ids = selectionIds(line);
  if (ids.empty() && line.words.size() > 1) {
    throw UsageError("unexpected word \"" + line.words[1] + "\" (see quillbox --help)");
  }
  if (!ids.empty()) {
    selectMails(host, ids);
  } else {
    answerFolderPicker(
        host, line.option(
                  "--folder",
                  host.application().Session()->GetDefaultFolder(ol::olFolderInbox)->FolderPath()));
  }
  AddinContext& ctx = host.addin().context();
  // The mode is the command's, whatever a dialog left behind in the settings.
  ctx.settings.setBool("General", "SaveEmails", saveEmails);
  frmSwapOut* dialog = ShowFrmSwapOut(ctx, nullptr);
  if (!dialog) throw UsageError("the process-attachments dialog is open in another session");
  // The command line's choices are for this run only: a cron job after a one-off
  // "--action delete" must swap out as the stored settings say, not delete.
  dialog->SetStoreChoices(false);
  if (ids.empty()) {
    chooseFolder(*dialog, line.has("--subfolders"));
  } else {
    press(*dialog, "OptionButtonSelection");
  }
  return *dialog;
}

void chooseFolder(Form& dialog, bool subFolders) {
  press(dialog, "OptionButtonFolder");
  press(dialog, "CommandButtonFolder");
  auto& box = dialog.get<CheckBox>("CheckBoxSubFolder");
  // A store's top folder keeps its sub-folders; the box is locked then.
  if (box.value() != subFolders && !box.locked()) press(dialog, "CheckBoxSubFolder");
}

// The add-in's texts break lines with CR LF; a terminal takes LF.
std::string lines(std::string text) {
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  return console::terminalSafe(text);
}

// The run's summary and errors, and the exit status. A run that printed an error, in its error
// text or through the error reporter (`reported`), ends with kExitErrors, cancelled or not.
int report(const RunResult& result, std::ostream& out, bool reported) {
  if (!result.message.empty()) out << lines(result.message) << "\n";
  if (!result.errors.empty()) out << lines(result.errors);
  if (!result.errors.empty() || reported) return kExitErrors;
  if (!result.started && result.message.empty()) {
    out << "Nothing was processed.\n";
    return kExitCancelled;
  }
  if (result.cancelled) return kExitCancelled;
  return result.refused ? kExitErrors : kExitOk;
}

}  // namespace qb::app
