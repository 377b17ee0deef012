#pragma once

#include <string>

#include "forms/Controls.h"
#include "forms/Form.h"
#include "forms/ListControls.h"
#include "host/AddinContext.h"

namespace qb {

// Chooses a printer, in one of two modes set by "General" "ChoosePrinter" before it opens:
// - asking at print time (True): the confirmed printer goes to "General" "Printer", which
//   stays "" when the dialog is closed without confirming;
// - editing a rule (False): the confirmed printer, or the marker that asks at print time, goes
//   to the rule's printer in the entry's working copy of the rules, and the settings dialog
//   shows the change.
// The rule is the one given, else the one selected in the open settings dialog.
class frmPrinter : public forms::Form {
 public:
  explicit frmPrinter(AddinContext& ctx, std::string entry = "", std::string rule = "");

 protected:
  void UserForm_Initialize() override;

 private:
  void ListBoxPrinter_Click();
  void CommandButtonSave_Click();
  void CommandButtonExit_Click();
  void FindRule();
  std::string RuleSection() const;

  AddinContext& ctx_;
  std::string entry_, rule_;
  bool askMode_ = false;
  bool initialising_ = true;

  forms::ListBox& ListBoxPrinter;
  forms::Label& LabelChoose;
  forms::CommandButton& CommandButtonSave;
  forms::Image& ImageSave;
  forms::CommandButton& CommandButtonExit;
};

}  // namespace qb
