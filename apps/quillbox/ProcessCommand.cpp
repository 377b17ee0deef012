#include "ProcessCommand.h"

#include <algorithm>
#include <map>
#include <ostream>
#include <vector>

#include "GuiSession.h"
#include "engine/ProcessingRun.h"
#include "engine/SwapOutRun.h"
#include "engine/frmSwapOut.h"
#include "forms/UserActions.h"
#include "linux/console/ConsoleText.h"
#include "linux/maildir/MaildirUi.h"

namespace qb::app {
namespace {

using namespace forms;

// The command line's answers, with the status window drawn as a bar on a terminal. The bar's
// line is cleared before anything else is written, so messages never land inside it.
class ProgressAnswers : public UserInterface {
 public:
  ProgressAnswers(UserInterface& inner, std::ostream& err, bool draw)
      : inner_(inner), err_(err), draw_(draw) {}

  int msgBox(const MessageBox& box) override {
    clear();
    return inner_.msgBox(box);
  }
  std::string inputBox(const InputBox& box) override {
    clear();
    return inner_.inputBox(box);
  }
  std::vector<std::string> fileDialog(const FileDialog& dialog) override {
    clear();
    return inner_.fileDialog(dialog);
  }
  std::string folderDialog(const FolderDialog& dialog) override {
    clear();
    return inner_.folderDialog(dialog);
  }
  void showForm(Form& form, ShowMode mode) override {
    inner_.showForm(form, mode);
    if (!draw_ || mode != ShowMode::Modeless) return;
    if (form.name() != "frmStatus" && form.name() != "frmDebug") return;
    auto* progress = dynamic_cast<RunProgressForm*>(&form);
    if (!progress) return;
    // Each mail widens the bar's label; the counter follows from the same value.
    form.control("LabelProgress").PropertyChanged.connect([this, progress](Property property) {
      if (property == Property::Geometry) drawBar(*progress);
    });
    drawBar(*progress);
  }
  void hideForm(Form& form) override {
    clear();
    inner_.hideForm(form);
  }

 private:
  void drawBar(const RunProgressForm& progress) {
    constexpr int kWidth = 30;
    const long max = progress.Max() > 0 ? progress.Max() : 1;
    const long value = progress.Value() < max ? progress.Value() : max;
    const int filled = static_cast<int>(kWidth * value / max);
    err_ << "\r[" << std::string(filled, '#') << std::string(kWidth - filled, ' ') << "] "
         << std::max(progress.Value(), 1L) << "/" << progress.Max() << std::flush;
    drawn_ = true;
  }
  void clear() {
    if (!drawn_) return;
    err_ << "\r\033[K" << std::flush;
    drawn_ = false;
  }

  UserInterface& inner_;
  std::ostream& err_;
  bool draw_;
  bool drawn_ = false;
};

// Puts the command line's answers back however the command ends.
class UiSwap {
 public:
  UiSwap(Forms& forms, UserInterface& ui) : forms_(forms), old_(forms.ui()) { forms.setUi(ui); }
  ~UiSwap() { forms_.setUi(old_); }

 private:
  Forms& forms_;
  UserInterface& old_;
};

const std::map<std::string, const char*> kActions = {
    {"swapout", "OptionButtonSwapOut"},
    {"replace", "OptionButtonReplaceLinksByAttachments"},
    {"remove", "OptionButtonRemoveAttachmentsLinks"},
    {"delete", "OptionButtonRemoveAttachments"},
    {"restoretxt", "OptionButtonRestoreTxt"}};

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

void chooseFolder(Form& dialog, bool subFolders) {
  press(dialog, "OptionButtonFolder");
  press(dialog, "CommandButtonFolder");
  auto& box = dialog.get<CheckBox>("CheckBoxSubFolder");
  // A store's top folder keeps its sub-folders; the box is locked then.
  if (box.value() != subFolders && !box.locked()) press(dialog, "CheckBoxSubFolder");
}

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

}  // namespace

int RunProcessCommand(const CommandLine& line, HostProgram& host, std::ostream& out,
                      std::ostream& err, bool progress) {
  AddinContext& ctx = host.addin().context();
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

  ProgressAnswers answers(ctx.forms.ui(), err, progress);
  UiSwap swap(ctx.forms, answers);
  // The command line's run is an attachment run, whatever a save dialog left behind.
  ctx.settings.setBool("General", "SaveEmails", false);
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
  if (line.has("--action")) chooseAction(host, *dialog, line.option("--action"));

  host.keys().set(line.has("--shift"), line.has("--ctrl"));
  const long reportsBefore = host.errorReports();
  press(*dialog, "CommandButtonRun");
  host.keys().set(false, false);
  const RunResult result = dialog->LastRun();
  if (dialog->loaded()) press(*dialog, "CommandButtonExit");
  return report(result, out, host.errorReports() > reportsBefore);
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
