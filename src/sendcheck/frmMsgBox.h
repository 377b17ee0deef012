#pragma once

#include <string>

#include "forms/Controls.h"
#include "forms/Form.h"
#include "host/AddinContext.h"

namespace qb {

// What the send check shows: its findings and the prompts for a missing subject or location.
struct SendFindings {
  std::string message;  // "" when there is none
  bool askSubject = false;
  std::string subject;
  bool askLocation = false;
  std::string location;
};

// The findings of the send check, with the typed subject and location taken over. Send stores
// them in "General" "NewSubject" and "NewLocation"; Cancel and the close box set the cancel
// flag.
class frmMsgBox : public forms::Form {
 public:
  frmMsgBox(AddinContext& ctx, SendFindings findings);

 protected:
  void UserForm_Initialize() override;
  void UserForm_QueryClose(bool& cancel, int closeMode) override;

 private:
  void CheckInputs();
  void CommandButtonOK_Click();
  void CommandButtonStop_Click();

  AddinContext& ctx_;
  SendFindings findings_;
  forms::TextBox& TextBoxMessage;
  forms::Label& LabelSubject;
  forms::TextBox& TextBoxSubject;
  forms::Label& LabelLocation;
  forms::TextBox& TextBoxLocation;
  forms::CommandButton& CommandButtonOK;
  forms::CommandButton& CommandButtonStop;
  forms::Image& ImagePicture;
};

}  // namespace qb
