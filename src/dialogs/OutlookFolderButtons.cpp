// The three buttons that pick an Outlook folder for a recipient entry. Unlike the rest of the
// settings dialog they store the folder at once: processing reads the "FolderPath" keys, so a
// picked folder is in force also when the dialog is then closed without saving.

#include "dialogs/Pickers.h"
#include "dialogs/SwapOutRulesEditor.h"
#include "forms/Controls.h"
#include "forms/Form.h"
#include "forms/MessageBox.h"
#include "host/Messages.h"
#include "settings/RecipientSettings.h"

namespace qb {
namespace {

using namespace forms;

struct FolderButton {
  const char* messageClass;
  const char* german;
  const char* english;
  const char* textBox;
  const char* checkBox;
  const char* key;      // the stem of the stored keys
  const char* section;  // below the entry's section
  const char* source;   // for the error reporter
  bool identity;        // also stores the folder's EntryID and StoreID
};

std::string profileName(AddinContext& ctx) {
  return ctx.application->Session()->CurrentProfileName();
}

void pickFolder(AddinContext& ctx, Form& form, const std::string& entry, const FolderButton& b) {
  try {
    auto& text = form.get<TextBox>(b.textBox);
    auto& check = form.get<CheckBox>(b.checkBox);
    Ref<ol::Folder> folder =
        PickOutlookFolder(ctx, b.messageClass, ctx.text(b.german, b.english), nullptr);
    if (!folder) {
      if (check.value() && text.text().empty()) check.setValue(false);
      return;
    }
    const std::string path = folder->FolderPath();
    if (path.empty()) {
      MsgBox(ctx,
             ctx.text("Fehler beim Ermitteln des Ordnerpfads.\r\nBitte kontaktieren Sie den "
                      "Programmhersteller.",
                      "Error while getting the folder path.\r\nPlease contact the developer."),
             vbCritical, "Quillbox");
      return;
    }
    text.setText(path);
    text.setControlTipText(path);
    const std::string section = settings::RecipientSection(entry, b.section);
    const std::string key = profileName(ctx) + ":" + b.key;
    if (b.identity) {
      ctx.settings.set(section, key + "EntryID", folder->EntryID());
      ctx.settings.set(section, key + "StoreID", folder->StoreID());
    }
    ctx.settings.set(section, key + "FolderPath", path);
    if (!check.value()) check.setValue(true);
  } catch (const std::exception& error) {
    ctx.ReportError(b.source, error, 0);
  }
}

}  // namespace

void ReceiveOptionsSaveFolder(AddinContext& ctx, Form& form, const std::string& entry) {
  // The key keeps the name it always had, "SaveFolder" rather than "MoveFolder".
  static const FolderButton button{"IPM.Note",
                                   "E-Mails",
                                   "e-mails",
                                   "ReceiveOptionsTextBoxMoveFolder",
                                   "ReceiveOptionsCheckBoxMoveFolder",
                                   "ReceiveOptionsTextBoxSaveFolder",
                                   "ReceiveSettings",
                                   "basfrmSetupReceive.ReceiveOptionsSaveFolder",
                                   false};
  pickFolder(ctx, form, entry, button);
}

void ReceiveOptionsSaveVcardsFolder(AddinContext& ctx, Form& form, const std::string& entry) {
  static const FolderButton button{"IPM.Contact",
                                   "Kontakte",
                                   "contacts",
                                   "ReceiveOptionsTextBoxSaveVcardsFolder",
                                   "ReceiveOptionsCheckBoxSaveVcardsFolder",
                                   "ReceiveOptionsTextBoxSaveVcardsFolder",
                                   "ReceiveSettings",
                                   "basfrmSetupReceive.ReceiveOptionsSaveVcardsFolder",
                                   false};
  pickFolder(ctx, form, entry, button);
}

void SendOptionsSentMessageFolder(AddinContext& ctx, Form& form, const std::string& entry) {
  static const FolderButton button{"IPM.Note",
                                   "E-Mails",
                                   "e-mails",
                                   "SendOptionsTextBoxSentMessageFolder",
                                   "SendOptionsCheckBoxSentMessageFolder",
                                   "SendOptionsTextBoxSentMessageFolder",
                                   "SendSettings",
                                   "basfrmSetupSend.SendOptionsSentMessageFolder",
                                   true};
  pickFolder(ctx, form, entry, button);
}

}  // namespace qb
