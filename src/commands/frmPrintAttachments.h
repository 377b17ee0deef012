#pragma once

#include <string>

#include "forms/Controls.h"
#include "forms/Form.h"
#include "forms/ListControls.h"
#include "host/AddinContext.h"

namespace qb {

// Lists the printable attachments of the remembered mail, stored files first, and prints the
// selected ones on the chosen printer. It stays open after printing, so the user can print
// more or on another printer. "General" "SHIFT" says whether embedded attachments are listed.
//
// The attachments are copied for printing into a folder of this dialog's own inside the
// temporary folder: two mails, or two attachments of one mail, with the same file name must
// never print each other's copy.
class frmPrintAttachments : public forms::Form {
 public:
  explicit frmPrintAttachments(AddinContext& ctx);

 protected:
  void UserForm_Initialize() override;

 private:
  // Hidden third column of a row: the attachment's index in the mail, "" for a stored file.
  static constexpr int kIndexColumn = 2;

  bool CheckSelection() const;
  void AddAttachmentsToListBox();
  void CheckFile(const std::string& path, long index);
  std::string CopyPath(const std::string& fileName);
  void FillPrinters();
  void ListBoxAttachments_DblClick();
  void CheckBoxSelectAll_Click();
  void ComboBoxPrinter_Change();
  void CommandButtonPrint_Click();
  void CommandButtonHelp_Click();
  void CommandButtonExit_Click();

  AddinContext& ctx_;
  bool initialising_ = true;
  std::string copyFolder_;  // made when the first attachment is listed

  forms::ListBox& ListBoxAttachments;
  forms::CheckBox& CheckBoxSelectAll;
  forms::Label& LabelPrint;
  forms::Label& LabelPrintOn;
  forms::ComboBox& ComboBoxPrinter;
  forms::CommandButton& CommandButtonPrint;
  forms::CommandButton& CommandButtonHelp;
  forms::CommandButton& CommandButtonExit;
};

}  // namespace qb
