#include "SaveMailsCommand.h"

#include <filesystem>
#include <map>
#include <ostream>
#include <stdexcept>
#include <system_error>

#include "DialogDriving.h"
#include "engine/SwapOutRun.h"
#include "engine/frmSwapOut.h"
#include "forms/UserActions.h"
#include "host/platform/Error.h"

namespace qb::app {
namespace {

const std::map<std::string, const char*> kFormats = {{"eml", "OptionButtonMsgFormat"},
                                                     {"text", "OptionButtonTxtFormat"},
                                                     {"body", "OptionButtonOriginalFormat"}};

void chooseFormat(Form& dialog, const std::string& format) {
  auto it = kFormats.find(format);
  if (it == kFormats.end())
    throw UsageError("--format takes eml, text or body, not \"" + format + "\"");
  press(dialog, it->second);
}

// The root folder goes into the folder box as if typed there; it is created when missing.
void chooseRoot(frmSwapOut& dialog, const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (!std::filesystem::is_directory(folder)) {
    // A full or failing disk is no mistake of the command line: said with its reason.
    if (error && error != std::errc::not_a_directory && error != std::errc::file_exists)
      throw std::runtime_error("Cannot create the folder " + folder + ": " + error.message());
    throw UsageError("--to names no folder that can be made: \"" + folder + "\"");
  }
  std::string absolute = std::filesystem::absolute(folder).lexically_normal().string();
  if (absolute.back() != '/') absolute += '/';
  dialog.SavePage().ComboBoxSaveFolder.setText(absolute);
}

}  // namespace

int RunSaveMailsCommand(const CommandLine& line, HostProgram& host, std::ostream& out,
                        std::ostream& err, bool progress) {
  AddinContext& ctx = host.addin().context();
  ProgressAnswers answers(ctx.forms.ui(), err, progress);
  UiSwap swap(ctx.forms, answers);
  frmSwapOut* dialog = &openProcessDialog(line, host, true);
  if (line.has("--format")) chooseFormat(*dialog, line.option("--format"));
  if (line.has("--to")) chooseRoot(*dialog, line.option("--to"));
  press(*dialog, line.has("--move") ? "OptionButtonMoveTo" : "OptionButtonCopyTo");

  // The run reads the save options from the settings; for this run they are the dialog's.
  const std::vector<std::string> keys = {"Format", "Mode", "ComboBoxSaveFolder"};
  std::map<std::string, std::string> stored;
  for (const std::string& key : keys) stored[key] = ctx.settings.get("SaveEmails", key);
  SaveEmailsPage& page = dialog->SavePage();
  ctx.settings.set("SaveEmails", "Format",
                   page.OptionButtonTxtFormat.value()        ? "0"
                   : page.OptionButtonOriginalFormat.value() ? "2"
                                                             : "1");
  ctx.settings.set("SaveEmails", "Mode", page.OptionButtonMoveTo.value() ? "move" : "copy");
  ctx.settings.set("SaveEmails", "ComboBoxSaveFolder", page.Folder());
  // The settings store lets a failed write pass; this run would then save by the stored options
  // (another folder, another format) and report success.
  if (ctx.settings.get("SaveEmails", "ComboBoxSaveFolder") != page.Folder() ||
      ctx.settings.get("SaveEmails", "Mode") !=
          (page.OptionButtonMoveTo.value() ? "move" : "copy")) {
    for (const std::string& key : keys) ctx.settings.set("SaveEmails", key, stored[key]);
    throw std::runtime_error("Cannot store the options of this run in the settings");
  }

  const long reportsBefore = host.errorReports();
  // The saved files are copies (a move deletes each mail only after its copy lasts), so they are
  // made to last together at the end rather than one by one.
  const bool lasting = pressInBatch(*dialog, "CommandButtonRun", err);
  for (const std::string& key : keys) ctx.settings.set("SaveEmails", key, stored[key]);
  const RunResult result = dialog->LastRun();
  if (dialog->loaded()) press(*dialog, "CommandButtonExit");
  return report(result, out, host.errorReports() > reportsBefore || !lasting);
}

}  // namespace qb::app
