#pragma once

#include <string>

#include "engine/frmStatus.h"

namespace qb {

// The status window of a run in debug mode: besides the bar and the counter it shows the
// folder and the subject of the mail in work, and copies them for a support request. It stays
// open after the run; closing it by its window frame cancels a run.
class frmDebug : public RunProgressForm {
 public:
  explicit frmDebug(AddinContext& ctx);

  void Advance(const std::string& folderPath, const std::string& subject) override;

 protected:
  void UserForm_Initialize() override;
  void UserForm_QueryClose(bool& cancel, int closeMode) override;

 private:
  void CommandButtonCopy_Click();

  forms::Label& LabelFolder;
  forms::TextBox& TextBoxFolder;
  forms::Label& LabelEmail;
  forms::TextBox& TextBoxEmail;
  forms::Label& LabelAttachment;
  forms::TextBox& TextBoxAttachment;
  forms::CommandButton& CommandButtonCopy;
};

}  // namespace qb
