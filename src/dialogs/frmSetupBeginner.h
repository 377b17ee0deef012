#pragma once

#include <string>

#include "forms/Controls.h"
#include "forms/Form.h"
#include "forms/ListControls.h"
#include "forms/MultiPage.h"
#include "host/AddinContext.h"
#include "host/platform/OutlookUi.h"

// The beginner settings dialog: the default entry, its default rule and a few program-wide
// switches on one page.
namespace qb {

// Opens the dialog for the item window given (none: the main window), or brings the open one to
// the front. fromExpert: the expert dialog switched here.
void ShowFrmSetupBeginner(AddinContext& ctx, const Ref<ol::Inspector>& inspector, bool fromExpert);

// The language switch: re-labels the beginner dialog when it is open, otherwise the expert
// dialog.
void SetLanguage(AddinContext& ctx);

// The dialog itself. It edits the committed default rule and the program-wide switches
// directly; closing it, by any means, stores everything it shows.
class frmSetupBeginner : public forms::Form {
 public:
  explicit frmSetupBeginner(AddinContext& ctx);

  // Captions, tips and the existing-files items in the current language.
  void SetLanguageBeginner();
  // Fills the controls from the settings.
  void Fill();

 protected:
  void UserForm_Terminate() override;

 private:
  std::string Entry() const;
  std::string RuleSectionName() const;
  std::string ReceiveSection() const;
  std::string VcardsKey() const;
  void ExitFormSetupBeginner();
  void DoNotProcessEnabling();
  void VcardsEnabling();
  void ReceiveSwapOutCommandButtonSaveFolderChoose_Click();
  void ExtrasCheckBoxWarnEmptySubject_Click();
  void CommandButtonExpert_Click();
  void CloseOnEscape(int& key);

  AddinContext& ctx_;
  forms::MultiPage& SettingsMultiPage;
  forms::CheckBox& ReceiveSwapOutCheckBoxSaveFolder;
  forms::TextBox& ReceiveSwapOutTextBoxSaveFolder;
  forms::CommandButton& ReceiveSwapOutCommandButtonSaveFolderChoose;
  forms::Image& ReceiveSwapOutImageSaveFolderChoose;
  forms::Label& ReceiveSwapOutLabelExistingFiles;
  forms::ComboBox& ReceiveSwapOutComboBoxExistingFiles;
  forms::CheckBox& ReceiveOptionsCheckBoxDoNotProcess;
  forms::TextBox& ReceiveOptionsTextBoxDoNotProcess;
  forms::CheckBox& ReceiveOptionsCheckBoxSaveVcardsFolder;
  forms::TextBox& ReceiveOptionsTextBoxSaveVcardsFolder;
  forms::CommandButton& ReceiveOptionsCommandButtonSaveVcardsFolder;
  forms::OptionButton& ReceiveOptionsOptionButtonSaveVcardsFolderReplace;
  forms::OptionButton& ReceiveOptionsOptionButtonSaveVcardsFolderDontReplace;
  forms::CheckBox& OptionsCheckBoxSensitivity;
  forms::CheckBox& OptionsCheckBoxWatchInBox;
  forms::CheckBox& OptionsCheckBoxWarnMissingAttachments;
  forms::CheckBox& OptionsCheckBoxMenuBar;
  forms::CheckBox& ExtrasCheckBoxWarnEmptySubject;
  forms::CommandButton& CommandButtonExit;
  forms::CommandButton& CommandButtonInfo;
  forms::CommandButton& CommandButtonHelp;
  forms::CommandButton& CommandButtonExpert;
};

}  // namespace qb
