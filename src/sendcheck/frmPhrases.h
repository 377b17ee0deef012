#pragma once

#include <string>
#include <vector>

#include "forms/Controls.h"
#include "forms/Form.h"
#include "forms/ListControls.h"
#include "host/AddinContext.h"

namespace qb {

// Edits the phrase list of the current interface language ("Options" "PhrasesEN" or
// "PhrasesDE") that the missing-attachment check looks for. On close the settings' switch
// "Options" "OptionsCheckBoxWarnMissingAttachments" follows whether the list holds phrases.
class frmPhrases : public forms::Form {
 public:
  explicit frmPhrases(AddinContext& ctx);

 protected:
  void UserForm_Initialize() override;
  void UserForm_QueryClose(bool& cancel, int closeMode) override;

 private:
  const char* key() const;
  void ShowList();
  void Changed();
  void FocusPhrase();
  bool Contains(const std::string& phrase) const;
  void Save();
  void ListBoxPhrases_Click();
  void TextBoxPhrase_Change();
  void CommandButtonAddEntry_Click();
  void CommandButtonDeleteEntry_Click();
  void CommandButtonReset_Click();
  void CommandButtonImport_Click();

  AddinContext& ctx_;
  std::vector<std::string> phrases_;
  bool defaulted_ = false;
  forms::ListBox& ListBoxPhrases;
  forms::Label& LabelPhrase;
  forms::TextBox& TextBoxPhrase;
  forms::CommandButton& CommandButtonAddEntry;
  forms::Image& ImageAddEntry;
  forms::CommandButton& CommandButtonDeleteEntry;
  forms::Image& ImageDeleteEntry;
  forms::CommandButton& CommandButtonSave;
  forms::Image& ImageSave;
  forms::CommandButton& CommandButtonReset;
  forms::CommandButton& CommandButtonImport;
  forms::CommandButton& CommandButtonExit;
  forms::CommandButton& CommandButtonHelp;
};

}  // namespace qb
