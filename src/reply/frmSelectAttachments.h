#pragma once

#include <string>

#include "forms/Controls.h"
#include "forms/Form.h"
#include "forms/ListControls.h"
#include "host/AddinContext.h"
#include "reply/ReplyCheck.h"

namespace qb {

// Lets the user choose which stored files and attachments of the original go with the new
// mail. The choice goes to "General" "ChoosenAttachments": the chosen paths joined by ";", or
// "none". Cancel and the close box set the cancel flag and leave the value alone.
class frmSelectAttachments : public forms::Form {
 public:
  frmSelectAttachments(AddinContext& ctx, ReplyCheck& check);

 protected:
  void UserForm_Initialize() override;
  void UserForm_QueryClose(bool& cancel, int closeMode) override;

 private:
  void AddAttachmentsToListBox();
  void ListBoxAttachments_DblClick();
  void CheckBoxSelectAll_Click();
  void CommandButtonAll_Click();
  void CommandButtonSelected_Click();
  void CommandButtonNone_Click();
  void CommandButtonExit_Click();

  AddinContext& ctx_;
  ReplyCheck& check_;
  forms::Label& LabelChoose;
  forms::ListBox& ListBoxAttachments;
  forms::CheckBox& CheckBoxSelectAll;
  forms::CommandButton& CommandButtonAll;
  forms::CommandButton& CommandButtonSelected;
  forms::CommandButton& CommandButtonNone;
  forms::CommandButton& CommandButtonExit;
  forms::CommandButton& CommandButtonHelp;
};

}  // namespace qb
