#pragma once

#include "forms/Controls.h"
#include "forms/Form.h"
#include "host/AddinContext.h"

namespace qb {

// Shows the data-file warning (without blocking) with the message of the last check, or brings
// the open one forward.
void ShowFrmStoreWarning(AddinContext& ctx);

// The data-file warning: the stores that grew too large and three clean-up actions, run when
// the user leaves through the Close button.
class frmStoreWarning : public forms::Form {
 public:
  explicit frmStoreWarning(AddinContext& ctx);

 protected:
  void UserForm_Initialize() override;
  void UserForm_QueryClose(bool& cancel, int closeMode) override;

 private:
  void ActionClicked();
  void CheckBoxAll_Click();
  void LabelSettings_Click();
  void CommandButtonExit_Click();
  bool AnyAction() const;
  void SetTips();

  AddinContext& ctx_;
  bool settingAll_ = false;
  forms::TextBox& TextBoxMessage;
  forms::CheckBox& CheckBoxProcessSentItems;
  forms::CheckBox& CheckBoxEmptyTrash;
  forms::CheckBox& CheckBoxOpenStoreManagement;
  forms::CheckBox& CheckBoxAll;
  forms::Image& ImageAll;
  forms::Label& LabelSettings;
  forms::CommandButton& CommandButtonExit;
  forms::CommandButton& CommandButtonHelp;
};

}  // namespace qb
