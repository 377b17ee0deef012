#pragma once

#include "forms/Controls.h"
#include "forms/Form.h"
#include "host/AddinContext.h"

namespace qb {

// Asks which action a rule set to "Ask user" takes for one attachment. The attachment's name
// comes from "General" "Attachment"; the choice goes to "General" "UserAction" (0 Save,
// 1 Print, 2 Save+Print, 3 Delete, 5 Copy). Cancel and the close box set the cancel flag.
class frmChooseAction : public forms::Form {
 public:
  explicit frmChooseAction(AddinContext& ctx);

 protected:
  void UserForm_Initialize() override;
  void UserForm_QueryClose(bool& cancel, int closeMode) override;

 private:
  void CommandButtonConfirm_Click();
  void CommandButtonCancel_Click();
  void CommandButtonHelp_Click();

  AddinContext& ctx_;
  forms::Frame& FrameAction;
  forms::Label& LabelAttachment;
  forms::OptionButton& OptionButtonSave;
  forms::OptionButton& OptionButtonPrint;
  forms::OptionButton& OptionButtonSavePrint;
  forms::OptionButton& OptionButtonDelete;
  forms::OptionButton& OptionButtonCopy;
  forms::CommandButton& CommandButtonConfirm;
  forms::CommandButton& CommandButtonCancel;
  forms::CommandButton& CommandButtonHelp;
};

}  // namespace qb
