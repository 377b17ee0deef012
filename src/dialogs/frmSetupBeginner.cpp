/*
 * The beginner settings dialog puts the default entry's receive settings, its default rule and a
 * few "Options" switches on one page, and stores them all when the form terminates. The
 * constructor builds every control and connects its handlers. ShowFrmSetupBeginner creates the
 * dialog, labels it, and fills it while ctx.state.loading is true. The check box handlers return
 * during that time, so the programmatic fill does not trigger them, and the enabling is applied
 * explicitly afterwards. ExitFormSetupBeginner writes each value in its own guarded step.
 * SetLanguage relabels this dialog when it is open and the expert dialog otherwise.
 */
#include "dialogs/frmSetupBeginner.h"

#include <memory>

#include "commands/CommandFunctions.h"
#include "dialogs/Pickers.h"
#include "dialogs/SwapOutRulesEditor.h"
#include "dialogs/frmSetupExpert.h"
#include "host/Messages.h"
#include "maintenance/StoreWarning.h"
#include "maintenance/frmMoveFolder.h"
#include "settings/RecipientSettings.h"
#include "settings/SwapOutRules.h"
#include "settings/WellKnownFolders.h"

namespace qb {

namespace {

using namespace forms;

// The key code CloseOnEscape reacts to; the handler sets the key to 0 and then unloads.
constexpr int kEscape = 27;
// The one page's name, used both to create the page and to place each setting control on it.
const char* kPageSettings = "PageSettings";

// Adds the page before returning the MultiPage, so the page exists when the later member
// initializers add their controls to it. This works because SettingsMultiPage is declared before
// those controls, and members initialize in declaration order.
MultiPage& withPage(MultiPage& pages) {
  pages.addPage(kPageSettings, "Settings");
  return pages;
}

// Returns an empty string when the session cannot be reached. VcardsKey then becomes
// ":ReceiveOptionsTextBoxSaveVcardsFolder" instead of, for a profile "Work",
// "Work:ReceiveOptionsTextBoxSaveVcardsFolder".
std::string profileName(AddinContext& ctx) {
  try {
    return ctx.application->Session()->CurrentProfileName();
  } catch (const std::exception&) {
    return "";
  }
}

// Runs every step on its own: one failing store does not keep the others from being stored.
template <class F>
void ignoring(F&& step) {
  // Only std::exception is swallowed; anything else still leaves ExitFormSetupBeginner.
  try {
    step();
  } catch (const std::exception&) {
  }
}

}  // namespace

// Every control reference is bound by add<> in member order. Controls given kPageSettings go on
// the page; the four command buttons sit on the form itself.
frmSetupBeginner::frmSetupBeginner(AddinContext& ctx)
    : Form(ctx.forms, "frmSetupBeginner"),
      ctx_(ctx),
      SettingsMultiPage(withPage(add<MultiPage>("SettingsMultiPage"))),
      ReceiveSwapOutCheckBoxSaveFolder(
          add<CheckBox>("ReceiveSwapOutCheckBoxSaveFolder", kPageSettings)),
      ReceiveSwapOutTextBoxSaveFolder(
          add<TextBox>("ReceiveSwapOutTextBoxSaveFolder", kPageSettings)),
      ReceiveSwapOutCommandButtonSaveFolderChoose(
          add<CommandButton>("ReceiveSwapOutCommandButtonSaveFolderChoose", kPageSettings)),
      ReceiveSwapOutImageSaveFolderChoose(
          add<Image>("ReceiveSwapOutImageSaveFolderChoose", kPageSettings)),
      ReceiveSwapOutLabelExistingFiles(
          add<Label>("ReceiveSwapOutLabelExistingFiles", kPageSettings)),
      ReceiveSwapOutComboBoxExistingFiles(
          add<ComboBox>("ReceiveSwapOutComboBoxExistingFiles", kPageSettings)),
      ReceiveOptionsCheckBoxDoNotProcess(
          add<CheckBox>("ReceiveOptionsCheckBoxDoNotProcess", kPageSettings)),
      ReceiveOptionsTextBoxDoNotProcess(
          add<TextBox>("ReceiveOptionsTextBoxDoNotProcess", kPageSettings)),
      ReceiveOptionsCheckBoxSaveVcardsFolder(
          add<CheckBox>("ReceiveOptionsCheckBoxSaveVcardsFolder", kPageSettings)),
      ReceiveOptionsTextBoxSaveVcardsFolder(
          add<TextBox>("ReceiveOptionsTextBoxSaveVcardsFolder", kPageSettings)),
      ReceiveOptionsCommandButtonSaveVcardsFolder(
          add<CommandButton>("ReceiveOptionsCommandButtonSaveVcardsFolder", kPageSettings)),
      ReceiveOptionsOptionButtonSaveVcardsFolderReplace(
          add<OptionButton>("ReceiveOptionsOptionButtonSaveVcardsFolderReplace", kPageSettings)),
      ReceiveOptionsOptionButtonSaveVcardsFolderDontReplace(add<OptionButton>(
          "ReceiveOptionsOptionButtonSaveVcardsFolderDontReplace", kPageSettings)),
      OptionsCheckBoxSensitivity(add<CheckBox>("OptionsCheckBoxSensitivity", kPageSettings)),
      OptionsCheckBoxWatchInBox(add<CheckBox>("OptionsCheckBoxWatchInBox", kPageSettings)),
      OptionsCheckBoxWarnMissingAttachments(
          add<CheckBox>("OptionsCheckBoxWarnMissingAttachments", kPageSettings)),
      OptionsCheckBoxMenuBar(add<CheckBox>("OptionsCheckBoxMenuBar", kPageSettings)),
      ExtrasCheckBoxWarnEmptySubject(
          add<CheckBox>("ExtrasCheckBoxWarnEmptySubject", kPageSettings)),
      CommandButtonExit(add<CommandButton>("CommandButtonExit")),
      CommandButtonInfo(add<CommandButton>("CommandButtonInfo")),
      CommandButtonHelp(add<CommandButton>("CommandButtonHelp")),
      CommandButtonExpert(add<CommandButton>("CommandButtonExpert")) {
  // With a drop-down list only the four items can be picked, so the stored index stays in the 0-3
  // range that Fill also enforces.
  ReceiveSwapOutComboBoxExistingFiles.setStyle(ComboStyle::DropDownList);
  // The vcards path can only be changed through its folder button, not typed.
  ReceiveOptionsTextBoxSaveVcardsFolder.setLocked(true);
  // The shared group name makes Replace and DontReplace exclusive, so exactly one of them carries
  // the stored word.
  ReceiveOptionsOptionButtonSaveVcardsFolderReplace.setGroupName("SaveVcardsFolder");
  ReceiveOptionsOptionButtonSaveVcardsFolderDontReplace.setGroupName("SaveVcardsFolder");
  // While loading, the handler does nothing. During Fill the text box's enabling is therefore not
  // set here; ShowFrmSetupBeginner sets it after showing the form.
  ReceiveOptionsCheckBoxDoNotProcess.Click.connect([this] {
    if (ctx_.state.loading) return;
    DoNotProcessEnabling();
  });
  ReceiveOptionsCheckBoxSaveVcardsFolder.Click.connect([this] {
    if (!ctx_.state.loading) VcardsEnabling();
  });
  // The folder pick is handled by the rule editor's function for the default entry, not by this
  // form's close-time storing.
  ReceiveOptionsCommandButtonSaveVcardsFolder.Click.connect(
      [this] { ReceiveOptionsSaveVcardsFolder(ctx_, *this, Entry()); });
  ExtrasCheckBoxWarnEmptySubject.Click.connect([this] { ExtrasCheckBoxWarnEmptySubject_Click(); });
  ReceiveSwapOutCommandButtonSaveFolderChoose.Click.connect(
      [this] { ReceiveSwapOutCommandButtonSaveFolderChoose_Click(); });
  // The tip follows the selected item so its full text can be read.
  ReceiveSwapOutComboBoxExistingFiles.Change.connect([this] {
    ReceiveSwapOutComboBoxExistingFiles.setControlTipText(
        ReceiveSwapOutComboBoxExistingFiles.text());
  });
  // Escape in any of these three boxes closes the dialog, and closing stores everything.
  for (TextBox* box : {&ReceiveOptionsTextBoxDoNotProcess, &ReceiveOptionsTextBoxSaveVcardsFolder,
                       &ReceiveSwapOutTextBoxSaveFolder})
    box->KeyDown.connect([this](int& key, int) { CloseOnEscape(key); });
  // Unloading leads to UserForm_Terminate, which writes every value shown.
  CommandButtonExit.Click.connect([this] { unload(); });
  CommandButtonExpert.Click.connect([this] { CommandButtonExpert_Click(); });
  CommandButtonHelp.Click.connect([this] { ShowHelp(ctx_, name()); });
  // The about box is shown only when an error reporter exists; otherwise the button does nothing.
  CommandButtonInfo.Click.connect([this] {
    if (ctx_.errorReporter) ctx_.errorReporter->ShowAboutInfo(ctx_.state.language);
  });
}

// The default entry's name depends on the current language. Every section name below is therefore
// computed fresh on each call rather than kept.
std::string frmSetupBeginner::Entry() const {
  return settings::DefaultEntryName(ctx_.state.language);
}

std::string frmSetupBeginner::RuleSectionName() const {
  return settings::RuleSection(Entry(), settings::DefaultRuleName(ctx_.state.language));
}

std::string frmSetupBeginner::ReceiveSection() const {
  return settings::RecipientSection(Entry(), "ReceiveSettings");
}

// The vcards folder is kept per mail profile, under the profile name followed by a colon and the
// box name.
std::string frmSetupBeginner::VcardsKey() const {
  return profileName(ctx_) + ":ReceiveOptionsTextBoxSaveVcardsFolder";
}

void frmSetupBeginner::SetLanguageBeginner() {
  AddinContext& ctx = ctx_;
  try {
    setCaption(" Quillbox");
    SettingsMultiPage.page(0).caption = ctx.text("Einstellungen", "Settings");
    ReceiveSwapOutCheckBoxSaveFolder.setCaption(
        ctx.text("Anlagen speichern in:", "Save attachments in:"));
    ReceiveSwapOutCheckBoxSaveFolder.setControlTipText(
        ctx.text("Wenn deaktiviert -> Ordner beim Speichern wählen",
                 "If deactivated -> Choose folder before saving"));
    ReceiveSwapOutCommandButtonSaveFolderChoose.setCaption("...");
    ReceiveSwapOutCommandButtonSaveFolderChoose.setControlTipText(ctx.text(
        "Ordner auswählen... (+STRG = Ordner verschieben)", "Choose folder (+CTRL = Move folder)"));
    ReceiveSwapOutLabelExistingFiles.setCaption(
        ctx.text("Vorhandene Anlagen:", "Existing attachments:"));
    // The index is read before clear() resets it, so a language switch keeps the choice. The items
    // must stay in this order because the stored value is their index: 0 number, 1 skip, 2
    // replace, 3 ask. On the first call nothing is selected (-1), so item 0 is taken.
    const int selected = ReceiveSwapOutComboBoxExistingFiles.listIndex();
    ReceiveSwapOutComboBoxExistingFiles.clear();
    for (const char* item : {ctx.text("Nummerieren (z. B. \"Bild (1).jpg\", \"Bild (2).jpg\")",
                                      "Number (e. g. \"Picture (1).jpg\", \"Picture (2).jpg\")"),
                             ctx.text("Überspringen", "Skip"), ctx.text("Ersetzen", "Replace"),
                             ctx.text("Benutzer fragen", "Ask user")})
      ReceiveSwapOutComboBoxExistingFiles.addItem(item);
    ReceiveSwapOutComboBoxExistingFiles.setListIndex(selected < 0 ? 0 : selected);
    ReceiveOptionsCheckBoxDoNotProcess.setCaption(
        ctx.text("Diese Dateitypen nicht auslagern:", "Do not save this file types:"));
    ReceiveOptionsCheckBoxDoNotProcess.setControlTipText(ctx.text(
        "Dateitypen von der Bearbeitung ausschließen", "Exclude file types from processing"));
    ReceiveOptionsTextBoxDoNotProcess.setControlTipText(ctx.text("z. B. msg;exe", "e. g. msg;exe"));
    ReceiveOptionsCheckBoxSaveVcardsFolder.setCaption(
        ctx.text("Angehängte Visitenkarten in diesem Kontakteordner speichern:",
                 "Save attached vcards to this folder:"));
    ReceiveOptionsCommandButtonSaveVcardsFolder.setCaption("...");
    ReceiveOptionsCommandButtonSaveVcardsFolder.setControlTipText(
        ctx.text("Outlook-Ordner auswählen...", "Choose Outlook folder..."));
    ReceiveOptionsOptionButtonSaveVcardsFolderReplace.setCaption(
        ctx.text("Vorhandene ersetzen", "Replace existing"));
    ReceiveOptionsOptionButtonSaveVcardsFolderDontReplace.setCaption(
        ctx.text("Vorhandene nicht ersetzen", "Do not replace existing"));
    OptionsCheckBoxSensitivity.setCaption(
        ctx.text("Sensible E-Mails bearbeiten (z. B. privat, vertraulich etc.)",
                 "Process sensible e-mails (e. g. private, confidential etc.)"));
    OptionsCheckBoxWatchInBox.setCaption(ctx.text("Posteingang überwachen", "Monitor inbox"));
    OptionsCheckBoxWarnMissingAttachments.setCaption(
        ctx.text("Vor fehlendem Dateianhang warnen", "Warn if attachment is missing"));
    OptionsCheckBoxMenuBar.setCaption(
        ctx.text("Menüleiste erstellen (nach Änderung Outlook-Neustart erforderlich)",
                 "Create menu bar (Outlook restart required if changed)"));
    ExtrasCheckBoxWarnEmptySubject.setCaption(
        ctx.text("Vor leerem Betreff beim Senden warnen", "Warn me if subject is empty"));
    CommandButtonExit.setCaption(ctx.text("Schliessen", "Close"));
    CommandButtonExit.setControlTipText(ctx.text("Schliessen", "Close"));
    CommandButtonInfo.setCaption(ctx.text("Programminfo", "Programm info"));
    CommandButtonInfo.setControlTipText(ctx.text("Programminfo", "Programm info"));
    CommandButtonHelp.setCaption(ctx.text("Hilfe", "Help"));
    CommandButtonHelp.setControlTipText(ctx.text("Hilfe", "Help"));
    CommandButtonExpert.setCaption(ctx.text("Expertenmodus", "Expert mode"));
    CommandButtonExpert.setControlTipText(ctx.text("Expertenmodus", "Expert mode"));
  } catch (const std::exception& e) {
    // A failure stops the relabeling partway and is reported under this name; the dialog stays
    // open.
    ctx.ReportError("basLanguage.SetLanguageBeginner", e, 0);
  }
}

void frmSetupBeginner::Fill() {
  AddinContext& ctx = ctx_;
  settings::Settings& s = ctx.settings;
  const std::string receive = ReceiveSection();
  const std::string rule = RuleSectionName();
  const std::string doNotProcess = s.get(receive, "ReceiveOptionsTextBoxDoNotProcess");
  // A list that is empty or only blanks and tabs switches its check box off in the stored settings
  // before the box reads it. A box left checked with nothing to exclude therefore opens unchecked.
  if (doNotProcess.find_first_not_of(" \t") == std::string::npos)
    s.setBool(receive, "ReceiveOptionsCheckBoxDoNotProcess", false);
  ReceiveOptionsTextBoxDoNotProcess.setText(doNotProcess);
  ReceiveOptionsCheckBoxDoNotProcess.setValue(
      s.getBool(receive, "ReceiveOptionsCheckBoxDoNotProcess"));
  // When the rule has no stored value the box opens checked; otherwise it shows the stored value.
  ReceiveSwapOutCheckBoxSaveFolder.setValue(!s.find(rule, "ReceiveSwapOutCheckBoxSaveFolder") ||
                                            s.getBool(rule, "ReceiveSwapOutCheckBoxSaveFolder"));
  std::string folder = s.get(rule, "ReceiveSwapOutTextBoxSaveFolder");
  // No stored folder: the user's folder is shown, and storing on close makes it the rule's folder.
  if (folder.empty())
    folder = settings::GetUserFolder(ctx.platform.knownFolders, ctx.state.language).path;
  ReceiveSwapOutTextBoxSaveFolder.setText(folder);
  ReceiveSwapOutTextBoxSaveFolder.setControlTipText(folder);
  int existing = 0;
  // std::stoi throws on empty or non-numeric text, leaving 0. The range check then maps a stored
  // "7" or "-1" to 0 as well.
  try {
    existing = std::stoi(s.get(rule, "ReceiveSwapOutComboBoxExistingFiles"));
  } catch (const std::exception&) {
  }
  if (existing < 0 || existing > 3) existing = 0;
  ReceiveSwapOutComboBoxExistingFiles.setListIndex(existing);
  ReceiveSwapOutComboBoxExistingFiles.setControlTipText(ReceiveSwapOutComboBoxExistingFiles.text());
  ReceiveOptionsCheckBoxSaveVcardsFolder.setValue(
      s.getBool(receive, "ReceiveOptionsCheckBoxSaveVcardsFolder"));
  // An absent or empty profile key falls back to the default contacts folder's path, or stays
  // empty if the session call throws.
  std::string vcards = s.find(receive, VcardsKey()).value_or("");
  if (vcards.empty()) {
    try {
      vcards = ctx.application->Session()->GetDefaultFolder(ol::olFolderContacts)->FolderPath();
    } catch (const std::exception&) {
    }
  }
  ReceiveOptionsTextBoxSaveVcardsFolder.setText(vcards);
  ReceiveOptionsTextBoxSaveVcardsFolder.setControlTipText(vcards);
  // Only the exact word "Replace" selects Replace; any other value, including a missing one,
  // selects DontReplace.
  if (s.get(receive, "ReceiveOptionsOptionButtonSaveVcardsFolder") == "Replace")
    ReceiveOptionsOptionButtonSaveVcardsFolderReplace.setValue(true);
  else
    ReceiveOptionsOptionButtonSaveVcardsFolderDontReplace.setValue(true);
  OptionsCheckBoxWatchInBox.setValue(s.getBool("Options", "OptionsCheckBoxWatchInBox"));
  OptionsCheckBoxSensitivity.setValue(s.getBool("Options", "OptionsCheckBoxSensitivity"));
  ExtrasCheckBoxWarnEmptySubject.setValue(s.getBool("Options", "ExtrasCheckBoxWarnEmptySubject"));
  OptionsCheckBoxWarnMissingAttachments.setValue(
      s.getBool("Options", "OptionsCheckBoxWarnMissingAttachments"));
  // Hosts from version 13 on have a ribbon and no menu bar.
  if (ctx.state.hostMajorVersion >= 13) {
    // The box is unchecked and disabled, so closing stores false for these hosts.
    OptionsCheckBoxMenuBar.setValue(false);
    OptionsCheckBoxMenuBar.setEnabled(false);
  } else {
    OptionsCheckBoxMenuBar.setValue(s.getBool("Options", "OptionsCheckBoxMenuBar"));
  }
  // Called directly because the Click handler skips its work while loading is true.
  VcardsEnabling();
}

void frmSetupBeginner::DoNotProcessEnabling() {
  ReceiveOptionsTextBoxDoNotProcess.setEnabled(ReceiveOptionsCheckBoxDoNotProcess.value());
}

void frmSetupBeginner::VcardsEnabling() {
  const bool on = ReceiveOptionsCheckBoxSaveVcardsFolder.value();
  ReceiveOptionsTextBoxSaveVcardsFolder.setEnabled(on);
  ReceiveOptionsOptionButtonSaveVcardsFolderReplace.setEnabled(on);
  ReceiveOptionsOptionButtonSaveVcardsFolderDontReplace.setEnabled(on);
}

// With Ctrl held, the move-folder dialog opens instead of the folder browser.
void frmSetupBeginner::ReceiveSwapOutCommandButtonSaveFolderChoose_Click() {
  if (GetCtrlKey(ctx_)) {
    ShowFrmMoveFolder(ctx_);
    return;
  }
  const std::string picked =
      BrowseForWritableFolder(ctx_, "Bitte wählen Sie einen Ordner zum Speichern der Anlagen aus:",
                              ReceiveSwapOutTextBoxSaveFolder.text());
  // An empty result means the browser was cancelled, and the old path stays. A picked path is only
  // shown here; it is stored when the dialog closes.
  if (picked.empty()) return;
  ReceiveSwapOutTextBoxSaveFolder.setText(picked);
  ReceiveSwapOutTextBoxSaveFolder.setControlTipText(picked);
}

// Unchecking hands over to ExtrasWarnEmptySubject. Checking stores false for
// "UseOutlookNoSubjectWarning".
void frmSetupBeginner::ExtrasCheckBoxWarnEmptySubject_Click() {
  if (ctx_.state.loading) return;
  if (!ExtrasCheckBoxWarnEmptySubject.value())
    ExtrasWarnEmptySubject(ctx_);
  else
    ctx_.settings.setBool("Options", "UseOutlookNoSubjectWarning", false);
}

void frmSetupBeginner::CloseOnEscape(int& key) {
  if (key != kEscape) return;
  // The key is cleared before unloading so the handler has consumed it.
  key = 0;
  unload();
}

void frmSetupBeginner::CommandButtonExpert_Click() {
  AddinContext& ctx = ctx_;
  // The context is held in a local because the call after unloading must not go through this
  // form's member. The expert dialog opens only if unloading succeeded.
  if (!unload()) return;
  // fromBeginner true makes ShowFrmSetupExpert look only for an open expert dialog, not for this
  // one.
  ShowFrmSetupExpert(ctx, nullptr, true);
}

void frmSetupBeginner::ExitFormSetupBeginner() {
  AddinContext& ctx = ctx_;
  settings::Settings& s = ctx.settings;
  const std::string receive = ReceiveSection();
  const std::string rule = RuleSectionName();
  ignoring([&] {
    s.setBool(receive, "ReceiveOptionsCheckBoxDoNotProcess",
              ReceiveOptionsCheckBoxDoNotProcess.value());
  });
  ignoring([&] {
    s.set(receive, "ReceiveOptionsTextBoxDoNotProcess", ReceiveOptionsTextBoxDoNotProcess.text());
  });
  ignoring([&] {
    s.set(rule, "ReceiveSwapOutTextBoxSaveFolder", ReceiveSwapOutTextBoxSaveFolder.text());
  });
  // The index is stored as decimal text, which Fill parses back with std::stoi.
  ignoring([&] {
    s.set(rule, "ReceiveSwapOutComboBoxExistingFiles",
          std::to_string(ReceiveSwapOutComboBoxExistingFiles.listIndex()));
  });
  ignoring([&] {
    s.setBool(receive, "ReceiveOptionsCheckBoxSaveVcardsFolder",
              ReceiveOptionsCheckBoxSaveVcardsFolder.value());
  });
  ignoring([&] { s.set(receive, VcardsKey(), ReceiveOptionsTextBoxSaveVcardsFolder.text()); });
  ignoring([&] {
    s.set(receive, "ReceiveOptionsOptionButtonSaveVcardsFolder",
          ReceiveOptionsOptionButtonSaveVcardsFolderReplace.value() ? "Replace" : "DontReplace");
  });
  ignoring([&] {
    s.setBool("Options", "OptionsCheckBoxWatchInBox", OptionsCheckBoxWatchInBox.value());
  });
  ignoring([&] {
    s.setBool("Options", "OptionsCheckBoxSensitivity", OptionsCheckBoxSensitivity.value());
  });
  ignoring([&] {
    s.setBool("Options", "ExtrasCheckBoxWarnEmptySubject", ExtrasCheckBoxWarnEmptySubject.value());
  });
  ignoring([&] {
    s.setBool("Options", "OptionsCheckBoxWarnMissingAttachments",
              OptionsCheckBoxWarnMissingAttachments.value());
  });
  ignoring([&] { s.setBool("Options", "OptionsCheckBoxMenuBar", OptionsCheckBoxMenuBar.value()); });
}

// Termination is the single place where the shown values are written, whether the dialog closed by
// button, Escape, the expert switch or the window.
void frmSetupBeginner::UserForm_Terminate() {
  ExitFormSetupBeginner();
}

void ShowFrmSetupBeginner(AddinContext& ctx, const Ref<ol::Inspector>&, bool fromExpert) {
  try {
    if (!fromExpert) {
      // One settings dialog at a time: the open one comes to the front.
      for (const char* name : {"frmSetupBeginner", "frmSetupExpert"}) {
        // When not coming from the expert dialog, an open beginner or expert dialog is brought
        // forward and nothing new is created.
        if (Form* open = ctx.forms.find(name)) {
          open->show(ShowMode::Modeless);
          return;
        }
      }
    }
    // Returns while another fill is under way, because the shared flag would be reset partway
    // through.
    if (ctx.state.loading) return;
    ctx.settings.set("General", "Mode", "Beginner");
    // The slot owns the dialog. A still-loaded previous one is unloaded first, which stores its
    // values, before the assignment below destroys it.
    auto& slot = ctx.modelessForms["frmSetupBeginner"];
    if (slot && slot->loaded()) slot->unload();
    auto dialog = std::make_unique<frmSetupBeginner>(ctx);
    // The reference is taken before the move, because dialog is empty afterwards.
    frmSetupBeginner& form = *dialog;
    slot = std::move(dialog);
    // Labeling comes before Fill because it creates the existing-files items that Fill selects by
    // index.
    form.SetLanguageBeginner();
    // The flag mutes the Click handlers while Fill sets values programmatically.
    ctx.state.loading = true;
    form.Fill();
    ctx.state.loading = false;
    form.show(ShowMode::Modeless);
    // The do-not-process box's enabling is set here from its check box, with the flag raised as
    // around Fill.
    ctx.state.loading = true;
    form.get<TextBox>("ReceiveOptionsTextBoxDoNotProcess")
        .setEnabled(form.get<CheckBox>("ReceiveOptionsCheckBoxDoNotProcess").value());
    ctx.state.loading = false;
  } catch (const std::exception& e) {
    // The flag is reset on failure so a half-finished opening does not leave every handler muted.
    ctx.state.loading = false;
    ctx.ReportError("basfrmSetup.ShowFrmSetupBeginner", e, 0);
  }
}

void SetLanguage(AddinContext& ctx) {
  // The open form is found by name; dynamic_cast confirms its type before the beginner relabeling
  // runs.
  if (auto* beginner = dynamic_cast<frmSetupBeginner*>(ctx.forms.find("frmSetupBeginner"))) {
    beginner->SetLanguageBeginner();
    return;
  }
  SetLanguageExpert(ctx);
}

}  // namespace qb
