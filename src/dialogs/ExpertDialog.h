#pragma once

#include <string>
#include <vector>

#include "forms/Controls.h"
#include "forms/Form.h"
#include "forms/ListControls.h"
#include "forms/MultiPage.h"
#include "host/AddinContext.h"

// The expert settings dialog's form: the entry chooser at the top, the pages Send (hidden),
// Receive, Reply, Forward, Options and Extras, and the buttons at the bottom. Its controls are
// named as the settings they edit. ShowFrmSetupExpert (frmSetupExpert.h) opens it; the texts
// come from SetLanguageExpert, the entry operations from RecipientProfiles.cpp.
namespace qb {

// Page indices of "SettingsMultiPage".
inline constexpr int kPageSend = 0, kPageReceive = 1, kPageReply = 2, kPageForward = 3,
                     kPageOptions = 4, kPageExtras = 5;

class frmSetupExpert : public forms::Form {
 public:
  explicit frmSetupExpert(AddinContext& ctx);

  AddinContext& context() const { return ctx_; }

  // The entry whose settings the per-recipient pages show.
  std::string Recipient() const;
  // Nothing to save: the picture over the Save button is visible.
  bool NothingPending() const;
  // An edit of a setting (ignored while the dialog fills itself).
  void Changed();
  void ShowSaved();

  bool SaveSettings(const std::string& recipient);
  bool ExitFormSetupExpert(const std::string& recipient);
  void SetControls();
  void RecipientLoadSettings(const std::string& entry);
  // The tips of the add buttons, which name the shown entry.
  void RecipientTips();

  // Recipient profiles (RecipientProfiles.cpp).
  // The pending-changes question before a switch (adding: the add variant); false when the
  // operation must end.
  bool AskToSave(bool adding);
  void RecipientChange();
  void RecipientAdd(bool inherit);
  void RecipientAddressbook(bool inherit);
  // Whether the text is blank or already listed (told to the user); entries compare without
  // regard to letter case.
  bool RecipientInList(const std::string& text, bool tell = true);
  void RecipientSave(const std::string& entry, bool inherit);
  void RecipientCopySettings(const std::string& from, const std::string& to);
  void RecipientDelete(bool all);
  void RecipientDeleteFromRegistry(const std::string& entry, bool whole);
  // Resets one entry (or every entry) to the defaults and reloads the shown one.
  void RecipientReset(bool all);
  // The list as the selector holds it, written to "Recipients" "RecipientList".
  void StoreRecipientList();

 protected:
  void UserForm_Initialize() override;
  void UserForm_QueryClose(bool& cancel, int closeMode) override;
  void UserForm_Terminate() override;

 private:
  void Build();
  void BuildTop();
  void BuildSend();
  void BuildReceive();
  void BuildReplyForward(const std::string& page, const std::string& prefix);
  void BuildOptions();
  void BuildExtras();
  void BuildButtons();
  void Connect();
  void FillRecipients();
  void LoadOptions();
  bool CheckNumbers();
  void WriteRecipient(const std::string& recipient);
  void WriteOptions();
  void ApplyOutlookSwitches();
  void PageRule();
  void ShowPage(int page, int subPage = -1);
  bool Fail(int page, int subPage, const std::string& message, const std::string& focus);
  void Spin(const std::string& box, int step, int low, int high);
  void ReceiveUnitChange();
  void EditCss();
  void Help();

  AddinContext& ctx_;
  std::string shownEntry_;  // the entry the pages were loaded from
};

// The reset dialog, modal (RecipientProfiles.cpp).
void ShowFrmReset(frmSetupExpert& dialog);

}  // namespace qb
