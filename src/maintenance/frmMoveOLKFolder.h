#pragma once

#include <string>

#include "forms/Controls.h"
#include "forms/Form.h"
#include "host/AddinContext.h"

namespace qb {

// Shows the dialog below (without blocking), or brings the open one forward; tells the user
// when Outlook's attachments folder is not known yet.
void ExtrasAttachmentsFolderMove(AddinContext& ctx);

// Moves Outlook's temporary attachment folder to a folder of the user's choice, or back to the
// one Outlook had before the first move.
class frmMoveOLKFolder : public forms::Form {
 public:
  explicit frmMoveOLKFolder(AddinContext& ctx);

  // Whether a different new folder waits to be saved.
  bool Pending() const;

 protected:
  void UserForm_Initialize() override;
  void UserForm_QueryClose(bool& cancel, int closeMode) override;

 private:
  void CommandButtonOpenActualFolder_Click();
  void CommandButtonSelectNewFolder_Click();
  void CommandButtonOpenNewFolder_Click();
  void CommandButtonRestoreToOriginalFolder_Click();
  void CommandButtonSave_Click();
  void CommandButtonExit_Click();
  bool Save();
  void SetNewFolder(const std::string& folder);
  void ShowPending();

  AddinContext& ctx_;
  forms::Label& LabelActualFolder;
  forms::TextBox& TextBoxActualFolder;
  forms::CommandButton& CommandButtonOpenActualFolder;
  forms::Label& LabelNewFolder;
  forms::TextBox& TextBoxNewFolder;
  forms::CommandButton& CommandButtonSelectNewFolder;
  forms::CommandButton& CommandButtonOpenNewFolder;
  forms::CommandButton& CommandButtonRestoreToOriginalFolder;
  forms::Label& LabelNote;
  forms::CommandButton& CommandButtonSave;
  forms::CommandButton& CommandButtonExit;
  forms::CommandButton& CommandButtonHelp;
  forms::Image& ImageSave;
};

}  // namespace qb
