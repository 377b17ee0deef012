#pragma once

#include <string>
#include <vector>

#include "forms/Controls.h"
#include "forms/Form.h"
#include "forms/ListControls.h"
#include "host/AddinContext.h"

// The monitored-folders dialog: which mail folders are watched, the sent-items option and the
// processing delay.
namespace qb {

// Opens the dialog, or brings the open one to the front.
void ShowFrmWatchFolders(AddinContext& ctx);

class frmWatchFolders : public forms::Form {
 public:
  explicit frmWatchFolders(AddinContext& ctx);

  // Whether something waits to be saved (the Save overlay is hidden).
  bool Changed() const { return !ImageSave.visible(); }
  const std::vector<std::string>& Folders() const { return folders_; }

 protected:
  void UserForm_Initialize() override;
  void UserForm_QueryClose(bool& cancel, int closeMode) override;

 private:
  void CheckBoxDelayProcess_Click();
  void CheckBoxDeleteSentAttachments_Click();
  void SpinButtonDelay_SpinUp();
  void SpinButtonDelay_SpinDown();
  void CommandButtonAddEntry_Click();
  void CommandButtonDeleteEntry_Click();
  void CommandButtonSave_Click();

  void Arrange();
  void SetLanguage();
  void SetDelayControls();
  void SetChanged(bool changed);
  void WorkFolder(bool withSubFolders);
  void AddSubFolders(const Ref<ol::Folder>& folder);
  void RemoveFolder(bool all);
  bool FolderExists(const std::string& path) const;
  // Sorts the working list and shows it, the entry `select` chosen (none when "").
  void FillList(const std::string& select);
  void ReDimArray();
  void CheckArray();
  void Save();
  // The expert dialog's monitoring switch follows the stored list.
  void UpdateExpertSwitch();

  AddinContext& ctx_;
  std::vector<std::string> folders_;
  forms::Label& LabelFolders;
  forms::ListBox& ListBoxFolders;
  forms::CheckBox& CheckBoxDeleteSentAttachments;
  forms::CheckBox& CheckBoxDelayProcess;
  forms::TextBox& TextBoxDelay;
  forms::SpinButton& SpinButtonDelay;
  forms::Label& LabelDelay;
  forms::CommandButton& CommandButtonAddEntry;
  forms::CommandButton& CommandButtonDeleteEntry;
  forms::CommandButton& CommandButtonSave;
  forms::CommandButton& CommandButtonExit;
  forms::CommandButton& CommandButtonHelp;
  forms::Image& ImageDeleteEntry;
  forms::Image& ImageSave;
};

}  // namespace qb
