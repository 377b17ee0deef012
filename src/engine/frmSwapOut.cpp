/*
 * Builds the process-attachments dialog and lets it store each choice in the settings as it is
 * made. The constructor adds the pages and controls and connects every event to a handler.
 * UserForm_Initialize then fills captions and preselects the action, scope, folder and check boxes
 * from the settings under the loading flag. Storing() gates writes, and is false while loading or
 * when storeChoices_ is false. Run turns the controls into ProcessOptions through RunOptions and
 * hands them to ProcessingRun, keeping the result in lastRun_. Closing writes the scope and resets
 * a chosen RestoreTxt action, and ShowFrmSwapOut keeps one modeless instance per context.
 */
#include "engine/frmSwapOut.h"

#include <exception>

#include "commands/CommandFunctions.h"
#include "dialogs/Pickers.h"
#include "engine/FolderWalk.h"
#include "engine/ItemTests.h"
#include "forms/MessageBox.h"
#include "host/Lifecycle.h"
#include "host/Messages.h"
#include "settings/Settings.h"
#include "settings/WellKnownFolders.h"

namespace qb {

namespace {

using namespace forms;

// Page indices in the order withPages adds the pages; page(), setValue and the stored
// "SwapOutPage" number all use them.
constexpr int kPageAction = 0;
constexpr int kPageSettings = 1;
constexpr int kPageProcessing = 2;
// Key code tested in the folder text box's KeyDown handler, where it unloads the dialog.
constexpr int kKeyEscape = 27;

// Keeps the loading flag up while the dialog fills itself, so its handlers store nothing.
class Loading {
 public:
  // The previous value is kept, so a Loading made while already loading leaves the flag up at its
  // end instead of clearing it: the outer sets true, the inner saves true and restores true.
  explicit Loading(AddinContext& ctx) : ctx_(ctx), before_(ctx.state.loading) {
    ctx.state.loading = true;
  }
  // Runs on every way out of the scope, including an exception thrown while filling.
  ~Loading() { ctx_.state.loading = before_; }

 private:
  AddinContext& ctx_;
  bool before_;
};

// The pages come first: the controls on them name them as their container.
MultiPage& withPages(MultiPage& pages) {
  // This order fixes the indices 0, 1 and 2 that kPageAction, kPageSettings and kPageProcessing
  // assume.
  pages.addPage("PageAction", "Action");
  pages.addPage("PageSettings", "Settings");
  pages.addPage("PageProcessing", "Processing");
  return pages;
}

// Any exception from the session gives an empty name, so reading or writing the folder setting
// goes on instead of failing.
std::string profileName(AddinContext& ctx) {
  try {
    return ctx.application->Session()->CurrentProfileName();
  } catch (const std::exception&) {
    return "";
  }
}

}  // namespace

// Members initialise in their declaration order, where MultiPageSwapOut comes before every
// control, so withPages has added the pages before add<> places controls on them by page name;
// savePage_ comes last and takes the Settings page.
frmSwapOut::frmSwapOut(AddinContext& ctx, Ref<ol::Inspector> inspector, ItemStep step,
                       bool contextMenu)
    : forms::Form(ctx.forms, "frmSwapOut"),
      ctx_(ctx),
      inspector_(std::move(inspector)),
      step_(std::move(step)),
      contextMenu_(contextMenu),
      MultiPageSwapOut(withPages(add<MultiPage>("MultiPageSwapOut"))),
      OptionButtonSwapOut(add<OptionButton>("OptionButtonSwapOut", "PageAction")),
      CheckBoxIgnorePrintingRules(add<CheckBox>("CheckBoxIgnorePrintingRules", "PageAction")),
      CheckBoxIgnoreOptions(add<CheckBox>("CheckBoxIgnoreOptions", "PageAction")),
      OptionButtonReplaceLinksByAttachments(
          add<OptionButton>("OptionButtonReplaceLinksByAttachments", "PageAction")),
      CheckBoxIgnoreMissingAttachments(
          add<CheckBox>("CheckBoxIgnoreMissingAttachments", "PageAction")),
      OptionButtonRemoveAttachmentsLinks(
          add<OptionButton>("OptionButtonRemoveAttachmentsLinks", "PageAction")),
      OptionButtonRemoveAttachments(
          add<OptionButton>("OptionButtonRemoveAttachments", "PageAction")),
      OptionButtonRestoreTxt(add<OptionButton>("OptionButtonRestoreTxt", "PageAction")),
      OptionButtonSelection(add<OptionButton>("OptionButtonSelection", "PageProcessing")),
      OptionButtonActualFolder(add<OptionButton>("OptionButtonActualFolder", "PageProcessing")),
      CheckBoxActualSubFolder(add<CheckBox>("CheckBoxActualSubFolder", "PageProcessing")),
      OptionButtonFolder(add<OptionButton>("OptionButtonFolder", "PageProcessing")),
      TextBoxFolder(add<TextBox>("TextBoxFolder", "PageProcessing")),
      CommandButtonFolder(add<CommandButton>("CommandButtonFolder", "PageProcessing")),
      CheckBoxSubFolder(add<CheckBox>("CheckBoxSubFolder", "PageProcessing")),
      CheckBoxRTF2HTML(add<CheckBox>("CheckBoxRTF2HTML")),
      CheckBoxDoNotSaveSetting(add<CheckBox>("CheckBoxDoNotSaveSetting")),
      CommandButtonRun(add<CommandButton>("CommandButtonRun")),
      CommandButtonSettings(add<CommandButton>("CommandButtonSettings")),
      CommandButtonExit(add<CommandButton>("CommandButtonExit")),
      CommandButtonHelp(add<CommandButton>("CommandButtonHelp")),
      savePage_(ctx, *this, "PageSettings") {
  // Locked so the path changes only through the folder picker or ShowChosenFolder, never by
  // typing.
  TextBoxFolder.setLocked(true);
  CommandButtonRun.setDefault(true);
  CommandButtonExit.setCancel(true);

  // The keywords stored under Settings/Action; PreselectAction reads the same ones and Action()
  // answers them.
  const std::pair<OptionButton*, const char*> actions[] = {
      {&OptionButtonSwapOut, "SwapOut"},
      {&OptionButtonReplaceLinksByAttachments, "Replace"},
      {&OptionButtonRemoveAttachmentsLinks, "Remove"},
      {&OptionButtonRemoveAttachments, "Delete"},
      {&OptionButtonRestoreTxt, "RestoreTxt"}};
  for (const auto& [button, action] : actions) {
    // The init-capture copies the pointer to a string literal, which lives for the whole program,
    // so the handler never refers to the loop variable.
    button->Click.connect([this, action = action] { StoreAction(action); });
  }
  for (CheckBox* box : {&CheckBoxIgnoreOptions, &CheckBoxIgnoreMissingAttachments,
                        &CheckBoxActualSubFolder, &CheckBoxSubFolder}) {
    // The setting key is the box's own name, e.g. "CheckBoxSubFolder", the same keys
    // UserForm_Initialize reads back.
    box->Click.connect([this, box] { StoreCheckBox(*box); });
  }
  for (OptionButton* scope :
       {&OptionButtonSelection, &OptionButtonActualFolder, &OptionButtonFolder}) {
    // Scope clicks store nothing; the scope is written only when the dialog closes.
    scope->Click.connect([this] { SetProcessControls(); });
  }
  // The page index is stored as decimal text and read back with atoi in UserForm_Initialize.
  MultiPageSwapOut.Change.connect([this] {
    if (Storing()) {
      ctx_.settings.set("Settings", "SwapOutPage", std::to_string(MultiPageSwapOut.value()));
    }
  });
  CheckBoxRTF2HTML.Click.connect([this] { CheckBoxRTF2HTML_Click(); });
  CheckBoxDoNotSaveSetting.Click.connect([this] { CheckBoxDoNotSaveSetting_Click(); });
  OptionButtonRestoreTxt.DblClick.connect([this] { OptionButtonRestoreTxt_DblClick(); });
  CommandButtonFolder.Click.connect([this] { CommandButtonFolder_Click(); });
  // The key is taken by reference but left unchanged; only the Escape code closes the dialog.
  TextBoxFolder.KeyDown.connect([this](int& key, int) {
    if (key == kKeyEscape) unload();
  });
  CommandButtonRun.Click.connect([this] { CommandButtonRun_Click(); });
  CommandButtonSettings.Click.connect([this] {
    // The command is optional: without a registered Setup handler the button does nothing.
    if (ctx_.commands.Setup_Click) ctx_.commands.Setup_Click(ctx_, inspector_);
  });
  CommandButtonExit.Click.connect([this] { unload(); });
  // The topic follows the mode stored at the moment of the click, not the saveEmails_ read at
  // initialisation.
  CommandButtonHelp.Click.connect([this] {
    if (ctx_.settings.getBool("General", "SaveEmails")) {
      ShowHelp(ctx_, "htm/saveemails.html");
    } else {
      ShowHelp(ctx_, "frmSwapOut");
    }
  });
  // The handler ignores a plain double-click; only Shift+Ctrl toggles the hidden option.
  DblClick.connect([this] { UserForm_DblClick(); });
}

void frmSwapOut::UserForm_Initialize() {
  // Held until the end of initialisation, so the Click handlers fired by every setValue below
  // store nothing.
  Loading loading(ctx_);
  // Used for the layout only; Run and Help read the setting again when clicked.
  saveEmails_ = ctx_.settings.getBool("General", "SaveEmails");
  FillCaptions();
  PreselectAction();
  // Both ignore boxes always start ticked; unlike the other boxes they are not read from the
  // settings.
  CheckBoxIgnorePrintingRules.setValue(true);
  CheckBoxIgnoreOptions.setValue(true);
  CheckBoxIgnoreMissingAttachments.setValue(
      ctx_.settings.getBool("Settings", "CheckBoxIgnoreMissingAttachments"));
  // ShowChosenFolder sets topFolder_, which the next test and SetProcessControls depend on, so it
  // must run before both.
  PreselectScope();
  ShowChosenFolder();
  CheckBoxActualSubFolder.setValue(ctx_.settings.getBool("Settings", "CheckBoxActualSubFolder"));
  // For a top folder ShowChosenFolder has already ticked the box, and the stored value must not
  // undo that.
  if (!topFolder_)
    CheckBoxSubFolder.setValue(ctx_.settings.getBool("Settings", "CheckBoxSubFolder"));
  CheckBoxRTF2HTML.setValue(ctx_.settings.getBool("Settings", "CheckBoxRTF2HTML"));
  CheckBoxDoNotSaveSetting.setValue(ctx_.settings.getBool("Settings", "CheckBoxDoNotSaveSetting"));
  // The enable and lock states are computed once, after every value is in place.
  ApplyActionControls();
  SetProcessControls();
  SetRTFControls();

  // Attachment mode shows no save options; save mode (set up by the e-mail export) no actions.
  MultiPageSwapOut.page(saveEmails_ ? kPageAction : kPageSettings).visible = false;
  // atoi gives 0 for empty or non-numeric text, and the check below replaces any index that is out
  // of range or on a hidden page. In save mode the Action page is hidden, so a stored "0" falls
  // back to kPageSettings.
  int page = std::atoi(ctx_.settings.get("Settings", "SwapOutPage").c_str());
  if (page < 0 || page >= MultiPageSwapOut.pageCount() || !MultiPageSwapOut.page(page).visible) {
    page = saveEmails_ ? kPageSettings : kPageAction;
  }
  // A dialog for an item window works on that mail alone: the Processing page is disabled,
  // Selection is ticked and the stored page is ignored.
  if (inspector_) {
    MultiPageSwapOut.page(kPageProcessing).enabled = false;
    OptionButtonSelection.setValue(true);
    page = saveEmails_ ? kPageSettings : kPageAction;
  }
  if (saveEmails_) {
    ApplySaveMode();
    // ApplySaveMode has hidden the Processing page in these cases, so the Settings page is forced.
    if (inspector_ || contextMenu_) page = kPageSettings;
  }
  MultiPageSwapOut.pagesChanged();
  // Selecting the page fires Change, but the loading flag is still up, so SwapOutPage is not
  // rewritten.
  MultiPageSwapOut.setValue(page);
}

// The same dialog saves mails: its own title and Run tip, the save options instead of the
// actions, and none of the attachment options. Opened for an item window or from a context
// menu it saves exactly those mails, so the choice of mails is not offered.
void frmSwapOut::ApplySaveMode() {
  setCaption(ctx_.text("E-Mails speichern ", "Save Emails "));
  CommandButtonRun.setControlTipText(ctx_.text("Bearbeitung starten", "Run now"));
  // The casts give the braced list a single element type, Control*, which std::initializer_list
  // deduction requires.
  for (Control* hidden :
       {static_cast<Control*>(&CheckBoxRTF2HTML), static_cast<Control*>(&CheckBoxDoNotSaveSetting),
        static_cast<Control*>(&CommandButtonSettings)}) {
    hidden->setVisible(false);
  }
  // With an inspector RunOptions still picks ItemWindow; from a context menu the ticked Selection
  // becomes the scope.
  if (inspector_ || contextMenu_) {
    MultiPageSwapOut.page(kPageProcessing).visible = false;
    OptionButtonSelection.setValue(true);
  }
  // Filled here, inside UserForm_Initialize and so under the loading flag.
  savePage_.Fill();
}

void frmSwapOut::FillCaptions() {
  AddinContext& ctx = ctx_;
  // One language test picks both the caption and its accelerator, so each key belongs to the
  // caption that is shown.
  const bool de = ctx.state.german();
  setCaption(ctx.text("Anlagen bearbeiten ", "Process Attachments "));
  MultiPageSwapOut.page(kPageAction).caption = ctx.text("Aktion", "Action");
  MultiPageSwapOut.page(kPageSettings).caption = ctx.text("Einstellungen", "Settings");
  MultiPageSwapOut.page(kPageProcessing).caption = ctx.text("Bearbeitung", "Processing");
  struct Text {
    Control* control;
    const char *german, *english, *germanKey, *englishKey;
  };
  const Text texts[] = {
      {&OptionButtonSwapOut, "Anlagen bearbeiten", "Process attachments", "b", "a"},
      {&CheckBoxIgnorePrintingRules, "Druckregeln ignorieren", "Ignore printing rules", "k", "n"},
      {&CheckBoxIgnoreOptions, "Optionen ignorieren", "Ignore options", "p", "p"},
      {&OptionButtonReplaceLinksByAttachments, "Anlagen importieren", "Import attachments", "i",
       "I"},
      {&CheckBoxIgnoreMissingAttachments, "Fehlende Anlagen ignorieren",
       "Ignore missing attachments", "n", "n"},
      {&OptionButtonRemoveAttachmentsLinks, "Nur Kommentare entfernen", "Only remove comments", "f",
       "f"},
      {&OptionButtonRemoveAttachments, "Nur Anlagen entfernen", "Remove attachments only", "R",
       "R"},
      {&OptionButtonRestoreTxt, "Quillbox.txt wiederherstellen", "Restore Quillbox.txt", "", ""},
      {&OptionButtonSelection, "Markierte E-Mails", "Selected e-mails", "M", "S"},
      {&OptionButtonActualFolder, "Aktueller Ordner", "Actual folder", "A", "c"},
      {&CheckBoxActualSubFolder, "Unterordner einbeziehen", "Include sub folders", "r", "r"},
      {&OptionButtonFolder, "Ordner", "Folder", "O", "F"},
      {&CommandButtonFolder, "Ordner auswählen...", "Choose folder...", "", ""},
      {&CheckBoxSubFolder, "Unterordner einbeziehen", "Include sub folders", "z", "z"},
      {&CheckBoxRTF2HTML, "RTF in HTML umwandeln", "Transform RTF to HTML format", "", ""},
      {&CheckBoxDoNotSaveSetting, "Einstellung nicht merken", "Do not save this setting", "", ""},
      {&CommandButtonRun, "Starten", "Run", "", ""},
      {&CommandButtonSettings, "Einstellungen ändern...", "Change Program Settings...", "", ""},
      {&CommandButtonExit, "Schliessen", "Close", "", ""},
      {&CommandButtonHelp, "Hilfe", "Help", "", ""}};
  for (const Text& t : texts) {
    t.control->setCaption(de ? t.german : t.english);
    t.control->setAccelerator(de ? t.germanKey : t.englishKey);
  }
  // Set after the loop; ApplySaveMode overwrites this tip in save mode.
  CommandButtonRun.setControlTipText(
      ctx.text("Bearbeitung starten (+SHIFT=Auch eingebettete Anlagen bearbeiten)",
               "Run now (+SHIFT=Process embedded attachments too)"));
}

void frmSwapOut::PreselectAction() {
  const std::string action = ctx_.settings.get("Settings", "Action");
  // Any unknown or empty stored action leaves this default; for example "Delete" selects
  // OptionButtonRemoveAttachments.
  OptionButton* chosen = &OptionButtonSwapOut;
  if (action == "Replace") chosen = &OptionButtonReplaceLinksByAttachments;
  if (action == "Remove") chosen = &OptionButtonRemoveAttachmentsLinks;
  if (action == "Delete") chosen = &OptionButtonRemoveAttachments;
  if (action == "RestoreTxt") chosen = &OptionButtonRestoreTxt;
  // Restoring info files is a repair; its option shows only when asked for (or left chosen).
  OptionButtonRestoreTxt.setVisible(chosen == &OptionButtonRestoreTxt);
  // Ticking fires StoreAction, which stores nothing while loading.
  chosen->setValue(true);
}

void frmSwapOut::PreselectScope() {
  std::string scope = ctx_.settings.get("Settings", "SwapOutProcessing");
  // An unknown or missing stored scope becomes the mode's default: Selection when saving mails,
  // Folder otherwise.
  if (scope != "Selection" && scope != "ActualFolder" && scope != "Folder") {
    scope = saveEmails_ ? "Selection" : "Folder";
  }
  try {
    // Two or more selected items in a mail folder override the stored scope, while a single item
    // does not; any exception here keeps the stored or default scope.
    Ref<ol::Explorer> explorer = Explorer();
    if (explorer && explorer->Selection()->Count() >= 2 &&
        IsMailFolder(explorer->CurrentFolder())) {
      scope = "Selection";
    }
  } catch (const std::exception&) {
  }
  if (scope == "Selection") OptionButtonSelection.setValue(true);
  if (scope == "ActualFolder") OptionButtonActualFolder.setValue(true);
  if (scope == "Folder") OptionButtonFolder.setValue(true);
}

void frmSwapOut::ShowChosenFolder() {
  AddinContext& ctx = ctx_;
  // The chosen folder is kept per profile name.
  settings::ProfileFolder chosen =
      settings::ReadProfileFolder(ctx.settings, "Settings", profileName(ctx), "TextBoxFolder");
  Ref<ol::Folder> folder;
  if (chosen.entryId.empty()) {
    // Nothing chosen yet: the Sent Items folder, whose attachments are the user's own copies.
    try {
      // If this throws, folder stays null and the path empty, while the empty entry id makes
      // RunOptions look up Sent Items again at run time.
      folder = ctx.application->Session()->GetDefaultFolder(ol::olFolderSentMail);
      chosen.folderPath = folder->FolderPath();
    } catch (const std::exception&) {
    }
  } else {
    folder = GetOutlookFolder(ctx, chosen.entryId, chosen.storeId);
  }
  chosenEntryId_ = chosen.entryId;
  chosenStoreId_ = chosen.storeId;
  TextBoxFolder.setText(chosen.folderPath);
  topFolder_ = false;
  try {
    // A folder without a parent is a store's top folder; a failure counts as not top. For a top
    // folder the sub-folder box is ticked, and SetProcessControls locks it.
    topFolder_ = folder && !folder->Parent();
  } catch (const std::exception&) {
  }
  if (topFolder_) CheckBoxSubFolder.setValue(true);
}

// The ignore boxes belong to the actions they change: printing rules and options to the
// swap-out, missing attachments to the import.
void frmSwapOut::ApplyActionControls() {
  CheckBoxIgnorePrintingRules.setEnabled(OptionButtonSwapOut.value());
  CheckBoxIgnoreOptions.setEnabled(OptionButtonSwapOut.value());
  CheckBoxIgnoreMissingAttachments.setEnabled(OptionButtonReplaceLinksByAttachments.value());
}

void frmSwapOut::SetProcessControls() {
  // The current-folder sub-folder box only counts for the current-folder scope, and the folder
  // controls only for the Folder scope.
  CheckBoxActualSubFolder.setEnabled(OptionButtonActualFolder.value());
  const bool folder = OptionButtonFolder.value();
  TextBoxFolder.setEnabled(folder);
  CommandButtonFolder.setEnabled(folder);
  CheckBoxSubFolder.setEnabled(folder);
  // Locked rather than disabled: for a top folder the box stays ticked and cannot be cleared.
  CheckBoxSubFolder.setLocked(topFolder_);
}

void frmSwapOut::SetRTFControls() {
  CheckBoxDoNotSaveSetting.setEnabled(CheckBoxRTF2HTML.value());
}

// Reached through options.enableDialog during a run. Disabling covers every control; re-enabling
// calls the three setters again, since otherwise every control would come back enabled regardless
// of the choices.
void frmSwapOut::EnableControls(bool enabled) {
  for (const auto& control : controls()) control->setEnabled(enabled);
  if (!enabled) return;
  ApplyActionControls();
  SetProcessControls();
  SetRTFControls();
}

// Nothing is stored while the dialog fills itself, nor for a run whose choices are its own.
bool frmSwapOut::Storing() const {
  return storeChoices_ && !ctx_.state.loading;
}

void frmSwapOut::StoreAction(const char* action) {
  // The enable states follow the action even while loading; only the write is gated.
  ApplyActionControls();
  if (Storing()) ctx_.settings.set("Settings", "Action", action);
}

void frmSwapOut::StoreCheckBox(CheckBox& box) {
  // Stored under the control's name, the key UserForm_Initialize reads.
  if (Storing()) ctx_.settings.setBool("Settings", box.name(), box.value());
}

std::string frmSwapOut::Scope() const {
  if (OptionButtonSelection.value()) return "Selection";
  if (OptionButtonActualFolder.value()) return "ActualFolder";
  // Also the answer when neither of the first two buttons is ticked.
  return "Folder";
}

std::string frmSwapOut::Action() const {
  if (OptionButtonReplaceLinksByAttachments.value()) return "Replace";
  if (OptionButtonRemoveAttachmentsLinks.value()) return "Remove";
  if (OptionButtonRemoveAttachments.value()) return "Delete";
  if (OptionButtonRestoreTxt.value()) return "RestoreTxt";
  // The fallback when none of the other four action buttons is ticked.
  return "SwapOut";
}

Ref<ol::Explorer> frmSwapOut::Explorer() const {
  try {
    // Null without an application or when ActiveExplorer throws; callers test for null.
    return ctx_.application ? ctx_.application->ActiveExplorer() : nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
}

void frmSwapOut::CheckBoxRTF2HTML_Click() {
  AddinContext& ctx = ctx_;
  SetRTFControls();
  // Tested before the message box, so ticking the box from the settings while filling shows no
  // warning.
  if (ctx.state.loading) return;
  if (CheckBoxRTF2HTML.value()) {
    MsgBox(ctx,
           ctx.state.german() ? "Beim Umwandeln einer E-Mail von RTF nach HTML-Format\r\n"
                                "gehen u. U. Formatierungen verloren! Sie sollten dies nur\r\n"
                                "dann tun, wenn Sie sicher sind, dass Sie den Originalinhalt\r\n"
                                "nicht mehr formatiert benötigen.\r\n\r\n"
                                "Wenn Sie diese Option aktiviert lassen, so greift sie auch\r\n"
                                "beim manuellen Bearbeiten von geöffneten E-Mails, sowie bei\r\n"
                                "der Ordnerüberwachung!"
                              : "When converting an e-mail from RTF to HTML format it\r\n"
                                "could be to get rid of formats! You should only do this\r\n"
                                "if you are sure you do not need the original content with\r\n"
                                "formats.\r\n\r\n"
                                "If you let this option activated, it will also take effect\r\n"
                                "if you process manually open e-mails or if the option to\r\n"
                                "monitor folders is activated!",
           vbExclamation);
  }
  // Stored whatever the "do not save" box says; that box only takes effect when the dialog closes.
  StoreCheckBox(CheckBoxRTF2HTML);
}

void frmSwapOut::CheckBoxDoNotSaveSetting_Click() {
  if (ctx_.state.loading) return;
  StoreCheckBox(CheckBoxDoNotSaveSetting);
  // While "do not save" is ticked, ExitSwapOutForm writes false for the conversion at closing;
  // unticking it stores the conversion box's current value again.
  if (!CheckBoxDoNotSaveSetting.value()) StoreCheckBox(CheckBoxRTF2HTML);
}

void frmSwapOut::OptionButtonRestoreTxt_DblClick() {
  const std::string folder =
      settings::GetUserFolder(ctx_.platform.knownFolders, ctx_.state.language).path;
  const std::string log = folder + "~Error.txt";
  try {
    // An empty user folder skips the open and falls through to the message; an exception returns
    // without any message.
    if (!folder.empty() && ctx_.platform.shell.fileExists(log)) {
      ctx_.platform.shell.open(log);
      return;
    }
  } catch (const std::exception&) {
    return;
  }
  // This message was only ever written in German.
  MsgBox(ctx_, "Keine Fehlerdatei vorhanden.", vbExclamation);
}

void frmSwapOut::UserForm_DblClick() {
  // Both keys must be held; any other double-click does nothing.
  if (!GetShiftKey(ctx_) || !GetCtrlKey(ctx_)) return;
  OptionButtonRestoreTxt.setVisible(!OptionButtonRestoreTxt.visible());
}

void frmSwapOut::CommandButtonFolder_Click() {
  AddinContext& ctx = ctx_;
  // Passed to ReportError with the caught exception.
  constexpr long kLine = 40;
  try {
    const settings::ProfileFolder stored =
        settings::ReadProfileFolder(ctx.settings, "Settings", profileName(ctx), "TextBoxFolder");
    Ref<ol::Folder> start =
        stored.entryId.empty() ? nullptr : GetOutlookFolder(ctx, stored.entryId, stored.storeId);
    Ref<ol::Folder> folder =
        PickOutlookFolder(ctx, "IPM.Note", ctx.text("E-Mails", "e-mails"), start);
    // A cancelled picker returns null and leaves the path, ids and boxes as they were.
    if (!folder) return;
    const std::string path = folder->FolderPath();
    if (path.empty()) {
      MsgBox(ctx,
             ctx.text("Fehler beim Ermitteln des Ordnerpfads.\r\n"
                      "Bitte kontaktieren Sie den Programmhersteller.",
                      "Error while getting the folder path.\r\nPlease contact the developer."),
             vbCritical);
      return;
    }
    TextBoxFolder.setText(path);
    chosenEntryId_ = folder->EntryID();
    chosenStoreId_ = folder->StoreID();
    // Only a person's dialog writes it back; the record keeps the stored text and takes the new
    // ids and path.
    if (storeChoices_) {
      settings::WriteProfileFolder(ctx.settings, "Settings", profileName(ctx), "TextBoxFolder",
                                   {stored.text, chosenEntryId_, chosenStoreId_, path});
    }
    // The same top-folder rule as ShowChosenFolder; the lock is set here because
    // SetProcessControls is not called.
    topFolder_ = !folder->Parent();
    if (topFolder_) CheckBoxSubFolder.setValue(true);
    CheckBoxSubFolder.setLocked(topFolder_);
  } catch (const std::exception& e) {
    ctx.ReportError("frmSwapOut.CommandButtonFolder_Click", e, kLine);
  }
}

ProcessOptions frmSwapOut::RunOptions(bool saveEmails) {
  AddinContext& ctx = ctx_;
  ProcessOptions options;
  options.action = Action();
  // The caller decides the mode; saveEmails_ only shaped the dialog's layout.
  options.saveEmails = saveEmails;
  options.debug = ctx.settings.getBool("General", "Debug");
  options.explorer = Explorer();
  // Both sub-folder values are passed whatever the scope.
  options.actualSubFolders = CheckBoxActualSubFolder.value();
  options.subFolders = CheckBoxSubFolder.value();
  // An item window overrides the option buttons: its scope is ItemWindow even though Selection is
  // ticked.
  if (inspector_) {
    options.scope = RunScope::ItemWindow;
    options.inspector = inspector_;
  } else if (OptionButtonSelection.value()) {
    options.scope = RunScope::Selection;
  } else if (OptionButtonActualFolder.value()) {
    options.scope = RunScope::ActualFolder;
  } else {
    options.scope = RunScope::Folder;
    options.folderEntryId = chosenEntryId_;
    options.folderStoreId = chosenStoreId_;
    // With no folder chosen and none resolved at opening, Sent Items is looked up again; if that
    // throws, the ids stay empty.
    if (options.folderEntryId.empty()) {
      try {
        Ref<ol::Folder> sent = ctx.application->Session()->GetDefaultFolder(ol::olFolderSentMail);
        options.folderEntryId = sent->EntryID();
        options.folderStoreId = sent->StoreID();
      } catch (const std::exception&) {
      }
    }
  }
  // Both callbacks capture this, so the run drives the dialog it was started from, disabling it
  // while working or closing it.
  options.enableDialog = [this](bool enabled) { EnableControls(enabled); };
  options.closeDialog = [this] { unload(); };
  return options;
}

void frmSwapOut::CommandButtonRun_Click() {
  AddinContext& ctx = ctx_;
  // The Shift and Ctrl state at the click is put in the settings for the run, then cleared after
  // the run or after a refusal.
  ctx.settings.setBool("General", "SHIFT", GetShiftKey(ctx));
  ctx.settings.setBool("General", "CTRL", GetCtrlKey(ctx));
  const std::string action = Action();
  if (!ctx.settings.getBool("General", "SaveEmails") &&
      (action == "Remove" || action == "Delete")) {
    // Asked only in attachment mode and only for Remove and Delete; the second button, No, is the
    // default.
    const int answer =
        MsgBox(ctx,
               ctx.text("Diese Aktion kann nicht rückgängig gemacht werden!\r\n\r\n"
                        "Sind Sie wirklich sicher?",
                        "This action can not be undone!\r\n\r\nAre you really sure?"),
               vbYesNo + vbExclamation + vbDefaultButton2);
    // Any answer other than Yes cancels and clears the key flags.
    if (answer != vbYes) {
      ctx.settings.setBool("General", "SHIFT", false);
      ctx.settings.setBool("General", "CTRL", false);
      return;
    }
  }
  // Cleared first, so a cancel left over from an earlier run does not stop this one.
  ctx.state.cancel = false;
  SetSecurity(ctx, "Off");
  // The stored mode decides what a run does, not the dialog's looks.
  ProcessOptions options = RunOptions(ctx.settings.getBool("General", "SaveEmails"));
  // Each run replaces the previous result.
  lastRun_ = ProcessingRun(ctx, step_).Start(options);
  SetSecurity(ctx, "On");
  ctx.settings.setBool("General", "SHIFT", false);
  ctx.settings.setBool("General", "CTRL", false);
}

void frmSwapOut::UserForm_QueryClose(bool&, int) {
  // Every way of closing calls ExitSwapOutForm; cancel is left untouched, so the close goes on.
  ExitSwapOutForm();
}

void frmSwapOut::ExitSwapOutForm() {
  AddinContext& ctx = ctx_;
  // Cleared even when choices are not stored.
  ctx.settings.set("SaveEmails", "LastSearch", "");
  inspector_.reset();
  if (!storeChoices_) return;
  // The scope is written only here, at closing.
  ctx.settings.set("Settings", "SwapOutProcessing", Scope());
  // Restoring info files is never preselected: a second run by mistake is no repair.
  if (ctx.settings.get("Settings", "Action") == "RestoreTxt") {
    // A stored RestoreTxt becomes SwapOut, so the next opening preselects the swap-out.
    ctx.settings.set("Settings", "Action", "SwapOut");
  }
  if (CheckBoxDoNotSaveSetting.value()) ctx.settings.setBool("Settings", "CheckBoxRTF2HTML", false);
}

frmSwapOut* ShowFrmSwapOut(AddinContext& ctx, const Ref<ol::Inspector>& inspector, ItemStep step,
                           bool contextMenu) {
  // One dialog per context, kept in this slot.
  auto& slot = ctx.modelessForms["frmSwapOut"];
  // A loaded dialog flagged visible is only brought to the front, and the inspector, step and
  // contextMenu of this call are not applied to it.
  if (slot && slot->loaded() && ctx.settings.get("General", "frmSwapOut") == kFlagVisible) {
    slot->show(ShowMode::Modeless);
    return dynamic_cast<frmSwapOut*>(slot.get());
  }
  // Assigning to the slot destroys any previous dialog held there.
  slot = std::make_unique<frmSwapOut>(ctx, inspector, std::move(step), contextMenu);
  // When show fails, nullptr is returned, but the slot still holds the new dialog.
  if (!slot->show(ShowMode::Modeless)) return nullptr;
  return dynamic_cast<frmSwapOut*>(slot.get());
}

}  // namespace qb
