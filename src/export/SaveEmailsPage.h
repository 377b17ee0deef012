#pragma once

#include <string>

#include "forms/Controls.h"
#include "forms/Form.h"
#include "forms/ListControls.h"
#include "host/AddinContext.h"

namespace qb {

// The "Settings" page of the processing dialog in save-e-mails mode: the root folder (a box
// over the shared folder list with type-ahead search), copy or move, the existing-file policy
// and the format. Every choice is stored in "SaveEmails" at once, except while the dialog
// fills itself or while storing is off (a run whose choices are its own).
class SaveEmailsPage {
 public:
  // Adds the page's controls to the form, on the page named `page`.
  SaveEmailsPage(AddinContext& ctx, forms::Form& form, const std::string& page);

  // Fills the controls from the settings and captions them in the current language.
  void Fill();
  void SetStoreChoices(bool store) { storeChoices_ = store; }
  void ResetSearch();
  // The root folder chosen in the box, with the separator.
  std::string Folder() const;

 private:
  bool Storing() const;
  void FillCaptions();
  void FillFolders();
  void StoreFolder();
  void ChooseFolder();
  void ComboBoxSaveFolder_KeyDown(int& key);
  void Search(const std::string& text);
  void DeleteEntry();
  std::vector<std::string> FolderList();
  void StoreFolderList(const std::vector<std::string>& list);

  AddinContext& ctx_;
  forms::Form& form_;
  bool storeChoices_ = true;

 public:
  forms::Label& LabelEmails;
  forms::Label& LabelInput;
  forms::ComboBox& ComboBoxSaveFolder;
  forms::CommandButton& CommandButtonChooseFolder;
  forms::Image& ImageFound;
  forms::Image& ImageNotFound;
  forms::Frame& FrameSaveMode;
  forms::OptionButton& OptionButtonCopyTo;
  forms::OptionButton& OptionButtonMoveTo;
  forms::Label& LabelExistingFiles;
  forms::ComboBox& ReceiveSwapOutComboBoxExistingFiles;
  forms::Frame& FrameFormat;
  forms::OptionButton& OptionButtonMsgFormat;
  forms::OptionButton& OptionButtonTxtFormat;
  forms::OptionButton& OptionButtonOriginalFormat;
};

}  // namespace qb
