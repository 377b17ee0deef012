#pragma once

#include <string>

#include "engine/ProcessingRun.h"
#include "export/SaveEmailsPage.h"
#include "forms/Controls.h"
#include "forms/Form.h"
#include "forms/MultiPage.h"
#include "host/AddinContext.h"
#include "host/platform/OutlookUi.h"

namespace qb {

// The process-attachments dialog: the action, the mails it applies to (an item window's mail,
// the selection, the current folder or a chosen folder) and the Run button that starts the
// processing run. Every choice is stored at once, so the next opening shows it again.
class frmSwapOut : public forms::Form {
 public:
  // For the explorer (no inspector) or for one item window. step is the run's per-mail step.
  // contextMenu: opened from a context menu, which works on the selection alone.
  frmSwapOut(AddinContext& ctx, Ref<ol::Inspector> inspector, ItemStep step,
             bool contextMenu = false);

  // Enables the controls of the chosen scope; "Include sub folders" of a store's top folder
  // stays ticked.
  void SetProcessControls();
  // "Do not save this setting" only matters while the conversion is ticked.
  void SetRTFControls();
  // The options of a run started now, as the controls and the settings hold them.
  ProcessOptions RunOptions(bool saveEmails);
  // What the last run did; nothing before the first.
  const RunResult& LastRun() const { return lastRun_; }
  // Choices made for one run only (the command line's): with false the dialog stores none of
  // them, neither at a click nor at closing, and the run takes its action and folder from the
  // controls alone. A person's dialog stores every choice at once (the default).
  void SetStoreChoices(bool store) {
    storeChoices_ = store;
    savePage_.SetStoreChoices(store);
  }
  // The save options of save-e-mails mode.
  SaveEmailsPage& SavePage() { return savePage_; }

 protected:
  void UserForm_Initialize() override;
  void UserForm_QueryClose(bool& cancel, int closeMode) override;

 private:
  void FillCaptions();
  void ApplySaveMode();
  void PreselectAction();
  void PreselectScope();
  void ShowChosenFolder();
  void ApplyActionControls();
  void EnableControls(bool enabled);
  void StoreAction(const char* action);
  void StoreCheckBox(forms::CheckBox& box);
  bool Storing() const;
  std::string Scope() const;
  std::string Action() const;
  Ref<ol::Explorer> Explorer() const;
  void ExitSwapOutForm();

  void CommandButtonFolder_Click();
  void CommandButtonRun_Click();
  void CheckBoxRTF2HTML_Click();
  void CheckBoxDoNotSaveSetting_Click();
  void OptionButtonRestoreTxt_DblClick();
  void UserForm_DblClick();

  AddinContext& ctx_;
  Ref<ol::Inspector> inspector_;
  ItemStep step_;
  bool contextMenu_ = false;
  bool saveEmails_ = false;
  bool topFolder_ = false;
  bool storeChoices_ = true;
  // The folder the "Folder" scope runs on: the stored one at opening, then the one picked.
  std::string chosenEntryId_;
  std::string chosenStoreId_;
  RunResult lastRun_;

  forms::MultiPage& MultiPageSwapOut;
  forms::OptionButton& OptionButtonSwapOut;
  forms::CheckBox& CheckBoxIgnorePrintingRules;
  forms::CheckBox& CheckBoxIgnoreOptions;
  forms::OptionButton& OptionButtonReplaceLinksByAttachments;
  forms::CheckBox& CheckBoxIgnoreMissingAttachments;
  forms::OptionButton& OptionButtonRemoveAttachmentsLinks;
  forms::OptionButton& OptionButtonRemoveAttachments;
  forms::OptionButton& OptionButtonRestoreTxt;
  forms::OptionButton& OptionButtonSelection;
  forms::OptionButton& OptionButtonActualFolder;
  forms::CheckBox& CheckBoxActualSubFolder;
  forms::OptionButton& OptionButtonFolder;
  forms::TextBox& TextBoxFolder;
  forms::CommandButton& CommandButtonFolder;
  forms::CheckBox& CheckBoxSubFolder;
  forms::CheckBox& CheckBoxRTF2HTML;
  forms::CheckBox& CheckBoxDoNotSaveSetting;
  forms::CommandButton& CommandButtonRun;
  forms::CommandButton& CommandButtonSettings;
  forms::CommandButton& CommandButtonExit;
  forms::CommandButton& CommandButtonHelp;
  SaveEmailsPage savePage_;
};

// Opens the dialog for the active explorer, or for one item window when an inspector is given,
// with step as the run's per-mail step (SwapOutRun.h opens it with ProcessItem); a dialog
// already open comes to the front instead. Answers the open dialog; nullptr when it could not
// open.
frmSwapOut* ShowFrmSwapOut(AddinContext& ctx, const Ref<ol::Inspector>& inspector, ItemStep step,
                           bool contextMenu = false);

}  // namespace qb
