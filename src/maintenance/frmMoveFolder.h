#pragma once

#include <string>

#include "forms/Controls.h"
#include "forms/Form.h"
#include "host/AddinContext.h"

// Moving the attachments folder: the save folder's content goes to a new folder and the links
// of the mails below a chosen Outlook folder are rewritten to point there.
namespace qb {

// Opens the dialog (modeless) for the rule selected in the expert dialog, or for the default
// entry's default rule when that dialog is not open; brings an open one to the front.
void ShowFrmMoveFolder(AddinContext& ctx);

class frmMoveFolder : public forms::Form {
 public:
  explicit frmMoveFolder(AddinContext& ctx);

  // The entry and rule the dialog works on.
  const std::string& Recipient() const { return recipient_; }
  const std::string& Rule() const { return rule_; }

 protected:
  void UserForm_Initialize() override;

 private:
  void SetLanguage();
  void CommandButtonOldFolder_Click();
  void CommandButtonNewFolder_Click();
  void CommandButtonFolder_Click();
  void CheckBoxSubFolder_Click();
  void CommandButtonStart_Click();
  void LockDialog(bool locked);
  void ShowOldFolder(const std::string& folder);
  Ref<ol::Folder> ChosenFolder();

  AddinContext& ctx_;
  std::string recipient_, rule_;
  bool topFolder_ = false;
  forms::Frame& FrameChange;
  forms::Label& LabelOldFolder;
  forms::TextBox& TextBoxOldFolder;
  forms::CommandButton& CommandButtonOldFolder;
  forms::Label& LabelNewFolder;
  forms::TextBox& TextBoxNewFolder;
  forms::CommandButton& CommandButtonNewFolder;
  forms::CheckBox& CheckBoxMoveFiles;
  forms::Frame& FrameProcess;
  forms::TextBox& TextBoxFolder;
  forms::CommandButton& CommandButtonFolder;
  forms::CheckBox& CheckBoxSubFolder;
  forms::CommandButton& CommandButtonStart;
  forms::CommandButton& CommandButtonExit;
  forms::CommandButton& CommandButtonHelp;
  forms::Image& ImageOldFolder;
  forms::Image& ImageNewFolder;
  forms::Image& ImageFolder;
  forms::Image& ImageExit;
  forms::Image& ImageStart;
};

}  // namespace qb
