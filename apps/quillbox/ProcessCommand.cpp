#include "ProcessCommand.h"

#include <algorithm>
#include <map>
#include <ostream>
#include <vector>

#include "DialogDriving.h"
#include "GuiSession.h"
#include "engine/ProcessingRun.h"
#include "engine/SwapOutRun.h"
#include "engine/frmSwapOut.h"
#include "forms/UserActions.h"
#include "host/platform/Error.h"
#include "linux/console/ConsoleText.h"
#include "linux/maildir/MaildirUi.h"

namespace qb::app {
namespace {

using namespace forms;

const std::map<std::string, const char*> kActions = {
    {"swapout", "OptionButtonSwapOut"},
    {"replace", "OptionButtonReplaceLinksByAttachments"},
    {"remove", "OptionButtonRemoveAttachmentsLinks"},
    {"delete", "OptionButtonRemoveAttachments"},
    {"restoretxt", "OptionButtonRestoreTxt"}};

void chooseAction(HostProgram& host, Form& dialog, const std::string& action) {
  auto it = kActions.find(action);
  if (it == kActions.end()) {
    throw UsageError("--action takes swapout, replace, remove, delete or restoretxt, not \"" +
                     action + "\"");
  }
  if (!dialog.control(it->second).visible()) {
    // The repair option shows after a double click with Shift and Ctrl held.
    host.keys().set(true, true);
    user::dblClickForm(dialog);
    host.keys().set(false, false);
  }
  press(dialog, it->second);
}

}  // namespace

int RunProcessCommand(const CommandLine& line, HostProgram& host, std::ostream& out,
                      std::ostream& err, bool progress) {
  AddinContext& ctx = host.addin().context();
  ProgressAnswers answers(ctx.forms.ui(), err, progress);
  UiSwap swap(ctx.forms, answers);
  frmSwapOut* dialog = &openProcessDialog(line, host, false);
  if (line.has("--action")) chooseAction(host, *dialog, line.option("--action"));

  host.keys().set(line.has("--shift"), line.has("--ctrl"));
  const long reportsBefore = host.errorReports();
  // Group commit: what is filed for a mail, the identity journal's line and the new version of
  // the mail are written unsynced and made to last together, with one sync per file system,
  // before the new version replaces the original; the last renames last at the end.
  // If the last sync fails, the last mails changed are whole, as they were or as they were
  // processed, but may be back as they were after a power loss.
  const bool lasting = pressInBatch(*dialog, "CommandButtonRun", err);
  host.keys().set(false, false);
  const RunResult result = dialog->LastRun();
  if (dialog->loaded()) press(*dialog, "CommandButtonExit");
  return report(result, out, host.errorReports() > reportsBefore || !lasting);
}

int RunProcessDialog(const CommandLine& line, HostProgram& host, GuiSession& gui,
                     std::ostream& out) {
  for (const char* option : {"--folder", "--subfolders", "--action", "--shift", "--ctrl"}) {
    if (line.has(option))
      throw UsageError(std::string(option) + " is the dialog's choice with --gui");
  }
  const std::vector<std::string> ids = selectionIds(line);
  if (ids.empty() && line.words.size() > 1) {
    throw UsageError("unexpected word \"" + line.words[1] + "\" (see quillbox --help)");
  }
  if (!ids.empty()) selectMails(host, ids);
  AddinContext& ctx = host.addin().context();
  ctx.settings.setBool("General", "SaveEmails", false);
  frmSwapOut* dialog = ShowFrmSwapOut(ctx, nullptr);
  if (!dialog) throw UsageError("the process-attachments dialog is open in another session");
  const long reportsBefore = host.errorReports();
  gui.runUntil([dialog] { return !dialog->loaded(); });
  return report(dialog->LastRun(), out, host.errorReports() > reportsBefore);
}

}  // namespace qb::app
