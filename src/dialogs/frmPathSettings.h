#pragma once

#include <string>
#include <vector>

#include "dialogs/SaveFolderList.h"
#include "forms/Controls.h"
#include "forms/Form.h"
#include "forms/ListControls.h"
#include "forms/MultiPage.h"
#include "host/AddinContext.h"

// The filing path editor: the folder levels, file-name parts, date formats and running number of
// one filing scheme, with the example path and file name the scheme gives while it is edited.
// Rule mode ("General" "SaveEmails" false when it opens) edits the scheme of the rule selected
// in the settings dialog, in that dialog's working copy of the rules; e-mail mode edits the
// scheme for saving e-mails. Changes are written when the editor closes.
namespace qb {

// The section the example is computed from: the editor writes the scheme being edited there and
// lets the path template read it as it reads any scheme.
inline constexpr const char* kPathSettingsPreviewSection = "PathSettingsPreview";

class frmPathSettings : public forms::Form {
 public:
  // owner: the dialog that opened the editor (rule mode: the one showing "RecipientComboBox" and
  // "ReceiveSwapOutListBoxRules"); nullptr finds the settings or processing dialog by name.
  frmPathSettings(AddinContext& ctx, forms::Form* owner);

  bool emailMode() const { return emailMode_; }
  const std::string& entry() const { return entry_; }
  const std::string& rule() const { return rule_; }
  // The section the scheme is written to on closing.
  std::string SchemeSection() const;
  // Refreshes lists, enabling and the example.
  void SetComboBoxes();

 protected:
  void UserForm_Initialize() override;
  void UserForm_QueryClose(bool& cancel, int closeMode) override;

 private:
  void Build();
  void SetLanguage();
  void AddComboBoxes();
  void LoadValues();
  void BuildPreview();
  void ExitPathSettingForm();
  void WriteScheme(const std::string& section);
  void TextChanged(forms::TextBox& box, bool remember);
  void DateFormatChanged(forms::ComboBox& box, bool folder);
  void StartChanged();
  void ChooseFolder();
  void BaseFolderKeyDown(int& key);
  std::string BaseFolder() const;
  std::string PathLenSection() const;
  Ref<ol::OutlookItem> SelectedMail() const;
  bool GetBoxValue(const std::string& element, std::string& preview, bool fileName);
  void Warn(const char* german, const char* english);
  void RememberPage(int page);

  AddinContext& ctx_;
  forms::Form* owner_;
  bool emailMode_ = false;
  std::string entry_, rule_;
  bool filling_ = true;

  forms::MultiPage& MultiPage1;
  forms::ComboBox& ReceiveSwapOutComboBoxSaveFolder;
  forms::CommandButton& ReceiveSwapOutCommandButtonSaveFolderChoose;
  std::vector<forms::ComboBox*> levels_;  // ComboBox1 ... ComboBox11
  forms::TextBox& TextBoxFilenamePrefix;
  forms::ComboBox& ComboBoxDateFormatSubDirectory;
  forms::ComboBox& ComboBoxDateFormatFileName;
  forms::TextBox& TextBoxSeperator;
  forms::ComboBox& ComboBoxDigits;
  forms::TextBox& TextBoxStart;
  forms::CheckBox& CheckBoxUseRecipient;
  forms::Label& LabelExample;
  forms::TextBox& TextBoxPreview;
  forms::CheckBox& CheckBoxRootPath;
  forms::Label& LabelWarning;
  forms::CommandButton& CommandButtonHelp;
  forms::CommandButton& CommandButtonExit;
};

// Opens the editor in e-mail or rule mode, or brings the open one to the front.
void ShowPathSettingsForm(AddinContext& ctx, bool emailMode, forms::Form* owner = nullptr);

// The element's list position: folder levels 0-6, file-name parts 0-5; both languages' names
// are known, anything else is 0.
int GetListIndexByValue2(const std::string& element);
int GetListIndexByValue3(const std::string& element);

}  // namespace qb
