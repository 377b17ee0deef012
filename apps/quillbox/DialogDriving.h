#pragma once

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "HostProgram.h"
#include "engine/ProcessingRun.h"
#include "engine/frmStatus.h"
#include "engine/frmSwapOut.h"
#include "forms/Form.h"
#include "forms/Forms.h"
#include "forms/UserInterface.h"

// What the commands that drive the processing dialog share: the answers with a progress bar,
// choosing the mails as a user does, pressing buttons, and the summary.
namespace qb::app {

using forms::Form;
using forms::Forms;
using forms::Property;
using forms::ShowMode;
using forms::UserInterface;

// The command line's answers, with the status window drawn as a bar on a terminal. The bar's
// line is cleared before anything else is written, so messages never land inside it.
class ProgressAnswers : public UserInterface {
 public:
  ProgressAnswers(UserInterface& inner, std::ostream& err, bool draw)
      : inner_(inner), err_(err), draw_(draw) {}

  int msgBox(const forms::MessageBox& box) override {
    clear();
    return inner_.msgBox(box);
  }
  std::string inputBox(const forms::InputBox& box) override {
    clear();
    return inner_.inputBox(box);
  }
  std::vector<std::string> fileDialog(const forms::FileDialog& dialog) override {
    clear();
    return inner_.fileDialog(dialog);
  }
  std::string folderDialog(const forms::FolderDialog& dialog) override {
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

// The entry ids of --selection: its value and the words after the command.
std::vector<std::string> selectionIds(const CommandLine& line);
// Selects the mails in the explorer, in their folder, as a user would.
void selectMails(HostProgram& host, const std::vector<std::string>& ids);
// The folder picker of the dialog answers with the folder of --folder, as a user picks it.
void answerFolderPicker(HostProgram& host, const std::string& folderPath);
void press(Form& dialog, const std::string& control);
// Presses the control inside a batch of deferred syncs (linux/common/DeferredSync.h), then makes
// what the batch wrote last. False, with the reason on `err`, when that fails: the last changes
// are whole but may not survive a power loss, so the run did not end as it says.
bool pressInBatch(Form& dialog, const std::string& control, std::ostream& err);
// What a user does before and in the dialog's scope: --selection's mails selected in the
// explorer, or the folder picker primed with --folder (default the Inbox); then the dialog
// opened in attachment or save-e-mails mode, its choices for this run only, and its scope set
// to the selection or the picked folder (--subfolders).
frmSwapOut& openProcessDialog(const CommandLine& line, HostProgram& host, bool saveEmails);
// The "Folder" scope with the picked folder, with or without its sub-folders.
void chooseFolder(Form& dialog, bool subFolders);
// The add-in's texts break lines with CR LF; a terminal takes LF.
std::string lines(std::string text);
// The run's summary and errors, and the exit status. A run that printed an error, in its error
// text or through the error reporter (`reported`), ends with kExitErrors, cancelled or not.
int report(const RunResult& result, std::ostream& out, bool reported);

}  // namespace qb::app
