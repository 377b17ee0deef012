// The recipient entries of the expert settings dialog: choosing, adding (typed in or from the
// address book), copying, deleting and resetting them, and the two small dialogs for adding and
// resetting.

#include <algorithm>
#include <string>
#include <vector>

#include "commands/CommandFunctions.h"
#include "dialogs/ExpertDialog.h"
#include "dialogs/Pickers.h"
#include "forms/MessageBox.h"
#include "host/Messages.h"
#include "settings/ListText.h"
#include "settings/RecipientSettings.h"

namespace qb {

namespace {

using namespace forms;

// Appended to the example in the text box tip and to every refusal message, which then ends with
// ").".
constexpr const char* kExampleDomain = "@example.com";

// Strips space, tab, CR and LF at both ends; all-blank text gives "".
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// ASCII case folding, used to compare entries without regard to case.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The add dialog: one address or domain after the other.
class frmRecipientEnter : public Form {
 public:
  // inherit is passed to RecipientSave for every address saved from this dialog, so all of them
  // either copy the shown entry's settings or none do.
  frmRecipientEnter(frmSetupExpert& dialog, bool inherit)
      : Form(dialog.context().forms, "frmRecipientEnter"),
        dialog_(dialog),
        ctx_(dialog.context()),
        inherit_(inherit),
        LabelEMail(add<Label>("LabelEMail")),
        TextBoxEMail(add<TextBox>("TextBoxEMail")),
        LabelAdded(add<Label>("LabelAdded")),
        CommandButtonSave(add<CommandButton>("CommandButtonSave")),
        CommandButtonExit(add<CommandButton>("CommandButtonExit")),
        CommandButtonHelp(add<CommandButton>("CommandButtonHelp")) {
    setFlagName("frmRecipientAdd");
    // Enter saves and Esc closes, so several addresses can be added by keyboard alone.
    CommandButtonSave.setDefault(true);
    CommandButtonExit.setCancel(true);
    TextBoxEMail.Change.connect([this] { TextBoxEMail_Change(); });
    // Key code 32 is the space bar.
    TextBoxEMail.KeyDown.connect([this](int& key, int) {
      if (key == 32) SpaceToAt();
    });
    CommandButtonSave.Click.connect([this] { Save(); });
    CommandButtonExit.Click.connect([this] { unload(); });
    CommandButtonHelp.Click.connect([this] { ShowHelp(ctx_, "frmRecipientEnter"); });
  }

 protected:
  void UserForm_Initialize() override {
    AddinContext& ctx = ctx_;
    setCaption(ctx.text("E-Mail-Adresse hinzufügen ", "Add E-Mail Address "));
    LabelEMail.setCaption(
        ctx.text("E-Mail Adresse (Leertaste = @):", "E-Mail Address (Spacebar = @):"));
    LabelEMail.setAccelerator("E");
    TextBoxEMail.setControlTipText(
        std::string(ctx.text("Es können auch ganze Domänen hinzugefügt werden (z. B. ",
                             "It is possible to add whole Domains (e. g. ")) +
        kExampleDomain + ")");
    LabelAdded.setCaption(ctx.text("E-Mail\nhinzugefügt!", "E-Mail\nadded!"));
    LabelAdded.setVisible(false);
    CommandButtonSave.setCaption(ctx.text("Adresse übernehmen", "Save Address"));
    CommandButtonExit.setCaption(ctx.text("Schliessen", "Close"));
    CommandButtonHelp.setCaption(ctx.text("Hilfe", "Help"));
    // Emptying the box last fires its Change handler, which hides LabelAdded anyway.
    TextBoxEMail.setText("");
  }

 private:
  // The space bar stands for "@" while the text has none; otherwise blanks go.
  void SpaceToAt() {
    std::string text = TextBoxEMail.text();
    const bool hasAt = text.find('@') != std::string::npos;
    std::string result;
    for (char c : text) {
      if (c != ' ')
        result += c;
      else if (!hasAt)
        result += '@';
    }
    // Only a changed text is written back.
    if (result != text) TextBoxEMail.setText(result);
  }

  // A character that does not belong in an address goes wherever it stands.
  void TextBoxEMail_Change() {
    LabelAdded.setVisible(false);
    // Only the last character is checked, as typing appends. When it is not allowed, every
    // occurrence of it is removed, e.g. "a,b," becomes "ab". Bytes 0x80 and above always pass, so
    // non-ASCII letters stay.
    const std::string text = TextBoxEMail.text();
    if (text.empty()) return;
    const unsigned char last = static_cast<unsigned char>(text.back());
    const bool allowed = last >= 0x80 || std::isalnum(last) || last == ' ' || last == '-' ||
                         last == '.' || last == '@' || last == '_' || last == '+';
    if (allowed) return;
    std::string cleaned;
    for (char c : text)
      if (static_cast<unsigned char>(c) != last) cleaned += c;
    TextBoxEMail.setText(cleaned);
  }

  void Save() {
    AddinContext& ctx = ctx_;
    // E.g. "example.com" becomes "@example.com", while "john" stays as it is and fails below for
    // lacking an '@'.
    std::string entry = trimmed(TextBoxEMail.text());
    // A domain typed without its "@" gets one.
    if (entry.find('@') == std::string::npos && entry.find('.') != std::string::npos &&
        entry.find(' ') == std::string::npos)
      entry = "@" + entry;
    auto refuse = [&](const char* de, const char* en) {
      MsgBox(ctx, std::string(ctx.text(de, en)) + kExampleDomain + ").", vbCritical);
      // Focus moves back only when the form is shown.
      if (shown()) moveFocus(TextBoxEMail);
    };
    if (entry.empty()) {
      return refuse("Bitte geben Sie eine E-Mail-Adresse oder eine Domäne ein (z. B. ",
                    "Please enter an e-mail address or a domain (e. g. ");
    }
    const auto at = entry.find('@');
    // Valid means exactly one '@', a '.' somewhere after it, and no ';', '\' or space. E.g.
    // "@example.com" passes as a domain; "a@b" fails, and so does "a.b@c", whose only '.' comes
    // before the '@'.
    if (at == std::string::npos || entry.find('.', at) == std::string::npos ||
        entry.find(';') != std::string::npos || entry.find('\\') != std::string::npos ||
        entry.find(' ') != std::string::npos || entry.find('@', at + 1) != std::string::npos) {
      return refuse("Bitte geben Sie eine gültige E-Mail-Adresse oder eine Domäne ein (z. B. ",
                    "Please enter a valid e-mail address or a domain (e. g. ");
    }
    // A duplicate, compared without case, is not saved, and the text stays in the box.
    if (dialog_.RecipientInList(entry)) return;
    dialog_.RecipientSave(entry, inherit_);
    TextBoxEMail.setText("");
    // The box is emptied for the next address; typing into it hides the confirmation again.
    LabelAdded.setVisible(true);
  }

  frmSetupExpert& dialog_;
  AddinContext& ctx_;
  bool inherit_;
  Label& LabelEMail;
  TextBox& TextBoxEMail;
  Label& LabelAdded;
  CommandButton& CommandButtonSave;
  CommandButton& CommandButtonExit;
  CommandButton& CommandButtonHelp;
};

// The reset dialog: the shown entry or all of them.
class frmReset : public Form {
 public:
  explicit frmReset(frmSetupExpert& dialog)
      : Form(dialog.context().forms, "frmReset"),
        dialog_(dialog),
        ctx_(dialog.context()),
        FrameReset(add<Frame>("FrameReset")),
        OptionButtonResetRecipient(add<OptionButton>("OptionButtonResetRecipient", "FrameReset")),
        OptionButtonResetAllRecipients(
            add<OptionButton>("OptionButtonResetAllRecipients", "FrameReset")),
        CommandButtonReset(add<CommandButton>("CommandButtonReset")),
        ImageReset(add<Image>("ImageReset")),
        CommandButtonExit(add<CommandButton>("CommandButtonExit")),
        CommandButtonHelp(add<CommandButton>("CommandButtonHelp")) {
    CommandButtonExit.setCancel(true);
    // ImageReset is a guard: it is visible until either option is clicked, and Reset runs only
    // once it is hidden, so a choice must be made first.
    OptionButtonResetRecipient.Click.connect([this] { ImageReset.setVisible(false); });
    OptionButtonResetAllRecipients.Click.connect([this] { ImageReset.setVisible(false); });
    CommandButtonReset.Click.connect([this] {
      if (!ImageReset.visible()) Reset();
    });
    CommandButtonExit.Click.connect([this] { unload(); });
    CommandButtonHelp.Click.connect([this] { ShowHelp(ctx_, "frmReset"); });
  }

 protected:
  void UserForm_Initialize() override {
    AddinContext& ctx = ctx_;
    setCaption(ctx.text("Einstellungen zurücksetzen ", "Reset Settings "));
    FrameReset.setCaption(ctx.text("Bitte wählen Sie aus, was zurückgesetzt werden soll:",
                                   "Please select what you want to reset:"));
    // The name is cut to 28 characters for the option caption; the confirmation in Reset shows it
    // in full.
    const std::string entry = dialog_.Recipient().substr(0, 28);
    OptionButtonResetRecipient.setCaption(
        std::string(ctx.text("Einstellungen von ", "Reset settings of ")) + "\"" + entry + "\"" +
        ctx.text(" zurücksetzen", ""));
    OptionButtonResetRecipient.setAccelerator("o");
    OptionButtonResetAllRecipients.setCaption(
        ctx.text("Einstellungen aller Empfänger zurücksetzen", "Reset settings of all recipients"));
    OptionButtonResetAllRecipients.setAccelerator("a");
    CommandButtonReset.setCaption(ctx.text("Jetzt zurücksetzen", "Reset Now"));
    ImageReset.setControlTipText(
        ctx.text("Bitte wählen Sie zuerst aus, was zurückgesetzt werden soll",
                 "Please choose first what you want to reset"));
    ImageReset.setVisible(true);
    CommandButtonExit.setCaption(ctx.text("Abbrechen", "Cancel"));
    CommandButtonHelp.setCaption(ctx.text("Hilfe", "Help"));
  }

 private:
  void Reset() {
    AddinContext& ctx = ctx_;
    const bool all = OptionButtonResetAllRecipients.value();
    const std::string quoted = "\"" + dialog_.Recipient() + "\"";
    std::string prompt = all ? ctx.text("Alle Einstellungen aller Empfänger werden jetzt gelöscht!",
                                        "All settings of all recipients get lost!")
                             : std::string(ctx.text("Alle Einstellungen des Empfängers ",
                                                    "All settings of the recipient ")) +
                                   quoted + ctx.text(" werden jetzt gelöscht!", " get lost!");
    prompt += std::string("\r\n\r\n") +
              ctx.text("Wenn Sie nicht sicher sind, klicken Sie auf \"Abbrechen\".",
                       "If you are not sure, click on \"Cancel\".");
    // The second button, Cancel, is the default, so Enter does not wipe settings; only OK
    // continues.
    if (MsgBox(ctx, prompt, vbOKCancel + vbExclamation + vbDefaultButton2,
               ctx.text("Einstellungen zurücksetzen", "Reset Settings")) != vbOK)
      return;
    // RecipientReset also reloads the shown entry, so the settings dialog behind reflects the
    // reset.
    dialog_.RecipientReset(all);
    MsgBox(ctx,
           all ? std::string(ctx.text("Die Einstellungen aller Empfänger wurden zurückgesetzt.",
                                      "The settings of all recipients are now resetted."))
               : std::string(ctx.text("Die Einstellungen für den Empfänger ",
                                      "The settings of the recipient ")) +
                     quoted + ctx.text(" wurden zurückgesetzt.", " are now resetted."),
           vbInformation);
    unload();
  }

  frmSetupExpert& dialog_;
  AddinContext& ctx_;
  Frame& FrameReset;
  OptionButton& OptionButtonResetRecipient;
  OptionButton& OptionButtonResetAllRecipients;
  CommandButton& CommandButtonReset;
  Image& ImageReset;
  CommandButton& CommandButtonExit;
  CommandButton& CommandButtonHelp;
};

}  // namespace

void ShowFrmReset(frmSetupExpert& dialog) {
  frmReset reset(dialog);
  reset.show();
}

bool frmSetupExpert::AskToSave(bool adding) {
  AddinContext& ctx = ctx_;
  // True means carry on: nothing pending, Yes with SaveSettings succeeding, or No, which leaves
  // the stored settings as they are and calls ShowSaved. Cancel or closing the box gives false.
  if (NothingPending()) return true;
  const std::string prompt =
      std::string(
          ctx.text("Sie müssen die Einstellungen speichern,", "You have to save the settings")) +
      "\r\n" +
      (adding ? ctx.text("bevor Sie einen Empfänger hinzufügen.", "before you add a recipient.")
              : ctx.text("bevor Sie den Empfänger wechseln.",
                         "before you select another recipient.")) +
      "\r\n\r\n" +
      ctx.text("Sollen die Einstellungen jetzt gespeichert werden?",
               "Do you want to save the settings now?");
  const std::string title = adding ? ctx.text("Empfänger hinzufügen", "Add Recipient")
                                   : ctx.text("Empfänger wechseln", "Select Recipient");
  switch (MsgBox(ctx, prompt, vbYesNoCancel + vbQuestion, title)) {
    case vbYes:
      return SaveSettings(shownEntry_);
    case vbNo:
      ShowSaved();
      return true;
    default:
      return false;
  }
}

void frmSetupExpert::RecipientChange() {
  auto& combo = get<ComboBox>("RecipientComboBox");
  const std::string chosen = combo.text();
  // Choosing the entry already shown does nothing; if setting the index back below raises this
  // handler again, it ends here.
  if (chosen == shownEntry_) return;
  if (!AskToSave(false)) {
    // Cancel: the pages keep the entry they show, and so does the selector.
    const bool wasLoading = ctx_.state.loading;
    ctx_.state.loading = true;
    combo.setListIndex(combo.findText(shownEntry_));
    ctx_.state.loading = wasLoading;
    return;
  }
  ctx_.state.loading = true;
  RecipientLoadSettings(chosen);
  // The list index, not the name, is stored as the last selection.
  ctx_.settings.set("Recipients", "RecipientComboBox", std::to_string(combo.listIndex()));
  ctx_.state.loading = false;
}

void frmSetupExpert::RecipientAdd(bool inherit) {
  if (!AskToSave(true)) return;
  // Stores the inheriting source, the shown entry, or "" under Recipients/E-Mail before the dialog
  // opens.
  ctx_.settings.set("Recipients", "E-Mail", inherit ? shownEntry_ : "");
  frmRecipientEnter enter(*this, inherit);
  enter.show();
}

void frmSetupExpert::RecipientAddressbook(bool inherit) {
  if (!AskToSave(true)) return;
  // Each address is trimmed; blank ones count as present in RecipientInList and are skipped like
  // duplicates.
  for (const std::string& address : ChooseRecipientAddresses(ctx_)) {
    const std::string entry = trimmed(address);
    if (!RecipientInList(entry)) RecipientSave(entry, inherit);
  }
}

bool frmSetupExpert::RecipientInList(const std::string& text, bool tell) {
  const std::string entry = trimmed(text);
  // Empty text counts as present, so no caller adds a blank entry. The comparison covers every
  // entry, the default one included.
  if (entry.empty()) return true;
  const auto& combo = get<ComboBox>("RecipientComboBox");
  for (int i = 0; i < combo.listCount(); ++i) {
    if (lower(combo.list(i)) != lower(entry)) continue;
    if (tell) {
      MsgBox(ctx_,
             ctx_.state.german()
                 ? "Der Empfänger \"" + entry + "\" ist in der Empfängerliste schon vorhanden."
                 : "The recipient \"" + entry + "\" is already added to the recipients list.",
             vbExclamation);
    }
    return true;
  }
  return false;
}

void frmSetupExpert::StoreRecipientList() {
  const auto& combo = get<ComboBox>("RecipientComboBox");
  std::vector<std::string> entries;
  for (int i = 0; i < combo.listCount(); ++i) entries.push_back(combo.list(i));
  // The whole list is rewritten from the combo in its order, the default entry first.
  ctx_.settings.set("Recipients", "RecipientList", settings::JoinList(entries));
}

void frmSetupExpert::RecipientSave(const std::string& entry, bool inherit) {
  auto& combo = get<ComboBox>("RecipientComboBox");
  // Append, store the list, copy settings when inheriting, then select; the copy must come before
  // the selection, since selecting loads the new entry's settings.
  combo.addItem(entry);
  StoreRecipientList();
  if (inherit) {
    RecipientCopySettings(shownEntry_, entry);
    // The default entry swaps out unless told otherwise, without a stored switch; its heir
    // does the same, so the switch is written out.
    const std::string from = settings::RecipientSection(shownEntry_, "ReceiveSettings");
    // Applies only when the source is the default entry at index 0 and has no stored value for the
    // switch.
    if (shownEntry_ == combo.list(0) &&
        !ctx_.settings.find(from, "ReceiveCheckBoxAttachmentsBiggerAs")) {
      ctx_.settings.setBool(settings::RecipientSection(entry, "ReceiveSettings"),
                            "ReceiveCheckBoxAttachmentsBiggerAs", true);
    }
  }
  // Choosing it loads its settings; nothing is pending after the question before adding.
  combo.setListIndex(combo.listCount() - 1);
}

void frmSetupExpert::RecipientCopySettings(const std::string& from, const std::string& to) {
  settings::Settings& s = ctx_.settings;
  // All five subsections are copied in one store transaction. Each named swap-out rule has its own
  // subsection, found through the names in the source's "Rules" value; a rule "Big" is copied from
  // RecipientSection(from, "SwapOutRules\Big").
  s.store().transaction([&] {
    for (const char* sub :
         {"SendSettings", "ReceiveSettings", "ReplySettings", "ForwardSettings", "SwapOutRules"}) {
      s.CopySettings(settings::RecipientSection(from, sub), settings::RecipientSection(to, sub));
    }
    const std::string rules = settings::RecipientSection(from, "SwapOutRules");
    for (const std::string& rule : settings::SplitList(s.get(rules, "Rules"))) {
      s.CopySettings(settings::RecipientSection(from, "SwapOutRules\\" + rule),
                     settings::RecipientSection(to, "SwapOutRules\\" + rule));
    }
  });
}

// whole removes the entry's section itself; otherwise only its subsections go, and values stored
// directly in the section stay, which is what reset relies on.
void frmSetupExpert::RecipientDeleteFromRegistry(const std::string& entry, bool whole) {
  settings::Settings& s = ctx_.settings;
  const std::string section = settings::RecipientSection(entry);
  if (whole) {
    s.removeSection(section);
    return;
  }
  s.store().transaction([&] {
    for (const std::string& sub : s.subSections(section)) s.removeSection(section + "\\" + sub);
  });
}

void frmSetupExpert::RecipientDelete(bool all) {
  AddinContext& ctx = ctx_;
  auto& combo = get<ComboBox>("RecipientComboBox");
  // The default entry at index 0 is never deleted: "all" removes indexes 1 and up, and a single
  // delete returns at index 0 or with no selection (-1).
  if (all) {
    if (MsgBox(ctx,
               std::string(ctx.text(
                   "Sind Sie sicher, dass Sie ALLE Emfpänger unwiderruflich löschen möchten?",
                   "Are you sure to delete ALL recipients?")) +
                   "\r\n" +
                   ctx.text("(Die Grundeinstellungen bleiben erhalten)",
                            "(The default settings will be kept)"),
               vbYesNo + vbExclamation + vbDefaultButton2) != vbYes)
      return;
    ctx.store.transaction([&] {
      // Going from the end down to 1 touches each entry but the default one; the stored list then
      // holds only the default entry.
      for (int i = combo.listCount() - 1; i > 0; --i)
        RecipientDeleteFromRegistry(combo.list(i), true);
      ctx.settings.set("Recipients", "RecipientList", combo.list(0));
    });
    ctx.state.loading = true;
    while (combo.listCount() > 1) combo.removeItem(combo.listCount() - 1);
    ctx.state.loading = false;
  } else {
    const int index = combo.listIndex();
    if (index <= 0) return;  // the default entry stays
    const std::string entry = combo.list(index);
    if (MsgBox(ctx,
               ctx.state.german() ? "Sind Sie sicher, dass Sie den Emfpänger \"" + entry +
                                        "\" unwiderruflich löschen möchten?"
                                  : "Are you sure to delete the recipient \"" + entry + "\"?",
               vbYesNo + vbExclamation + vbDefaultButton2) != vbYes)
      return;
    ctx.state.loading = true;
    combo.removeItem(index);
    ctx.state.loading = false;
    // StoreRecipientList runs after removeItem, so the stored list no longer holds the entry.
    ctx.store.transaction([&] {
      RecipientDeleteFromRegistry(entry, true);
      StoreRecipientList();
    });
  }
  // The deleted entry's edits go with it; the default entry is shown.
  ctx.state.loading = true;
  // Pending edits are dropped by reloading the default entry, and the stored selection becomes 0.
  combo.setListIndex(0);
  RecipientLoadSettings(combo.text());
  ctx.settings.set("Recipients", "RecipientComboBox", "0");
  ctx.state.loading = false;
  ShowSaved();
}

void frmSetupExpert::RecipientReset(bool all) {
  AddinContext& ctx = ctx_;
  const auto& combo = get<ComboBox>("RecipientComboBox");
  // Only subsections are removed (whole false), so each entry keeps its place in the list; with
  // all, the default entry is reset too.
  ctx.store.transaction([&] {
    if (all) {
      for (int i = 0; i < combo.listCount(); ++i) RecipientDeleteFromRegistry(combo.list(i), false);
    } else {
      RecipientDeleteFromRegistry(Recipient(), false);
    }
  });
  ctx.state.loading = true;
  // The shown entry is reloaded in every case, as "all" includes it.
  RecipientLoadSettings(Recipient());
  ctx.state.loading = false;
  ShowSaved();
}

}  // namespace qb
