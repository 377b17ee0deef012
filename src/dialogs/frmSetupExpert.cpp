/*
 * The expert settings dialog edits the per-recipient sections of a chosen entry and the
 * program-wide "Options". Controls are looked up by name, and the tables at the top drive both
 * loading and writing. UserForm_Initialize fills everything while ctx.state.loading is true and
 * stops folder monitoring. Afterwards any change to a setting control hides "ImageSave", and a
 * hidden image means unsaved changes. SaveSettings validates, writes the recipient sections, rules
 * and options in one store transaction, applies host switches and shows the image again. Closing
 * offers to save pending changes; termination restarts monitoring.
 */
#include "dialogs/frmSetupExpert.h"

#include <filesystem>
#include <memory>

#include "commands/CommandFunctions.h"
#include "dialogs/ExpertDialog.h"
#include "dialogs/SwapOutRulesEditor.h"
#include "dialogs/frmSetupBeginner.h"
#include "forms/MessageBox.h"
#include "host/Messages.h"
#include "maintenance/StoreWarning.h"
#include "maintenance/TempFolders.h"
#include "maintenance/frmMoveOLKFolder.h"
#include "monitor/FolderWatchers.h"
#include "monitor/frmWatchFolders.h"
#include "sendcheck/frmPhrases.h"
#include "settings/KeyInventory.h"
#include "settings/ListText.h"
#include "settings/RecipientSettings.h"
#include "settings/WellKnownFolders.h"

namespace qb {

namespace {

using namespace forms;

// Used for the registry lookup and as the key of the modeless slot.
constexpr const char* kFormName = "frmSetupExpert";

// Check boxes and text boxes stored under their own names in "Options".
const char* const kOptionChecks[] = {"OptionsCheckBoxWatchInBox",
                                     "OptionsCheckBoxSensitivity",
                                     "OptionsCheckBoxUnlockUnsafeFiles",
                                     "OptionsCheckBoxLinkAttachments",
                                     "OptionsCheckBoxWarnMissingAttachments",
                                     "OptionsCheckBoxIgnoreOwnVcards",
                                     "OptionsCheckBoxInsertDeleteComment",
                                     "OptionsCheckBoxInsertAttachmentsName",
                                     "OptionsCheckBoxDisableAttachmentsSize",
                                     "OptionsCheckBoxDisableHyperlinkWarning",
                                     "OptionsCheckBoxMenuBar",
                                     "OptionsCheckBoxCompatibility",
                                     "OptionsCheckBoxWarnUnsafeFiles",
                                     "ExtrasCheckBoxAttachmentsFolderEmpty",
                                     "ExtrasCheckBoxAttachmentsFolderEmptyConfirm",
                                     "ExtrasCheckBoxAttachmentsFolderEmptyDays",
                                     "ExtrasCheckBoxMaxWidth",
                                     "ExtrasCheckBoxWarnEmptySubject",
                                     "ExtrasCheckBoxStoreWarning",
                                     "ExtrasCheckBoxDefaultStoreOnly"};
// These are stored verbatim; their numeric content is checked by CheckNumbers before saving.
const char* const kOptionTexts[] = {"ExtrasTextBoxAttachmentsFolderEmptyDays",
                                    "ExtrasTextBoxMaxWidth", "ExtrasTextBoxStoreWarningSize"};
// Lists are stored as their index in decimal text and loaded through selectIndex with the
// application default.
const char* const kOptionLists[] = {"OptionsComboBoxCompatibility", "ExtrasComboBoxPicturesInRow"};

// The per-recipient controls of one section.
struct RecipientPage {
  // section is the suffix that RecipientSection combines with the entry name. checks, texts and
  // lists are control names read with get<>, so each must name a control of that kind.
  const char* section;
  std::vector<const char*> checks, texts, lists;
};
// RecipientLoadSettings and WriteRecipient both walk this table, so a control listed here is
// loaded and saved for every entry.
const RecipientPage kRecipientPages[] = {
    {"SendSettings",
     {"SendCheckBoxEmailsBiggerAs", "SendCompressCheckBoxBmpToPng", "SendCompressCheckBoxMaxWidth",
      "SendCompressCheckBoxArchive", "SendCompressCheckBoxArchiveAltAction",
      "SendSplitCheckBoxSplitAltAction", "SendUploadCheckBoxUserName",
      "SendUploadCheckBoxCheckDownload", "SendUploadCheckBoxCreateUniqueDirectory",
      "SendUploadCheckBoxDeleteFilesFromServer", "SendUploadCheckBoxShowState",
      "SendUploadCheckBoxShowStateClose", "SendSecurityCheckBoxRenameUnsafeFiles",
      "SendOptionsCheckBoxUseTexts", "SendOptionsCheckBoxRemoveAttachmentsAndLinks",
      "SendOptionsCheckBoxRemoveAttachmentsAndLinksConfirm",
      "SendOptionsCheckBoxSentMessageFolder"},
     {"SendTextBoxEmailsBiggerAsSize", "SendCompressTextBoxMaxWidth", "SendUploadTextBoxUserName",
      "SendUploadTextBoxPassword", "SendUploadTextBoxDeleteFilesFromServer",
      "SendSecurityTextBoxRenameUnsafeFiles", "SendOptionsTextBoxIgnoreFileTypes"},
     {"SendComboBoxEmailsBiggerAsUnit", "SendComboBoxEmailsBiggerAsAction",
      "SendCompressComboBoxArchiveAltAction", "SendSplitComboBoxSplitAltAction"}},
    {"ReceiveSettings",
     {"ReceiveCheckBoxAttachmentsBiggerAs", "ReceiveSwapOutCheckBoxRules",
      "ReceiveOptionsCheckBoxDoNotProcess", "ReceiveOptionsCheckBoxMoveFolder",
      "ReceiveOptionsCheckBoxSentFolder", "ReceiveOptionsCheckBoxSaveVcardsFolder",
      "ReceiveOptionsCheckBoxUndoUnsafeFiles", "ReceiveOptionsCheckBoxShowUndoWarning"},
     {"ReceiveTextBoxAttachmentsBiggerAsSize", "ReceiveOptionsTextBoxDoNotProcess"},
     {"ReceiveComboBoxAttachmentsBiggerAsUnit"}},
    {"ReplySettings",
     {"ReplyCheckBoxRemoveComment", "ReplyCheckBoxReplyToAll", "ReplyCheckBoxUseSendSettings"},
     {},
     {}},
    {"ForwardSettings", {"ForwardCheckBoxRemoveComment", "ForwardCheckBoxUseSendSettings"}, {}, {}},
};

// Option groups: the stored word of each button (name suffix).
struct OptionGroup {
  // The stored key doubles as the button-name prefix. For example, "ReplyOptionButtonAttachments"
  // plus "SendBackAll" names the button that stores "SendBackAllAttachments".
  const char* section;
  const char* key;
  std::vector<std::pair<const char*, const char*>> buttons;
};
// Reply and forward share these buttons' suffixes and stored words.
const std::vector<std::pair<const char*, const char*>> kAttachmentChoices = {
    {"SendBackChanged", "SendBackChangedAttachments"},
    {"SendBackAll", "SendBackAllAttachments"},
    {"SendBackNone", "None"},
    {"SendBackChoose", "SendBackChoosedAttachments"},
    {"SendBackAskUser", "AskUser"}};
const OptionGroup kOptionGroups[] = {
    {"ReceiveSettings",
     "ReceiveOptionsOptionButtonSaveVcardsFolder",
     {{"Replace", "Replace"}, {"DontReplace", "DontReplace"}}},
    {"ReplySettings", "ReplyOptionButtonAttachments", kAttachmentChoices},
    {"ForwardSettings", "ForwardOptionButtonAttachments", kAttachmentChoices},
};

// The numbers a user types, with the range the spin buttons keep to.
struct NumberField {
  // page and subPage are where Fail navigates; subPage -1 leaves the sub pages alone. low and high
  // bound the accepted value, and the two labels name the field in the message.
  const char* box;
  int page, subPage;
  int low, high;
  const char* german;
  const char* english;
};
const NumberField kNumbers[] = {
    {"ReceiveTextBoxAttachmentsBiggerAsSize", kPageReceive, 0, 0, 9990, "Anlagen ab",
     "Attachments over"},
    {"ExtrasTextBoxAttachmentsFolderEmptyDays", kPageExtras, -1, 1, 999, "Nur Anlagen älter als",
     "Only if older than"},
    {"ExtrasTextBoxMaxWidth", kPageExtras, -1, 50, 3000, "Max. Breite", "Max. width"},
    {"ExtrasTextBoxStoreWarningSize", kPageExtras, -1, 10, 9990, "Pst-/Ost-Datei größer als",
     "Pst/Ost file bigger than"},
};

// Only one to nine digits pass. Signs, blanks and empty text are rejected, and the largest value,
// 999999999, still fits an int, so std::stoi cannot throw here.
bool isNumber(const std::string& text) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Anything isNumber rejects counts as 0; "", "-5" and "12a" all give 0.
int numberOf(const std::string& text) {
  return isNumber(text) ? std::stoi(text) : 0;
}

std::string profileName(AddinContext& ctx) {
  try {
    return ctx.application->Session()->CurrentProfileName();
  } catch (const std::exception&) {
    return "";
  }
}

// An empty path on failure lets callers treat it like a missing stored folder.
std::string defaultFolderPath(AddinContext& ctx, int which) {
  try {
    return ctx.application->Session()->GetDefaultFolder(which)->FolderPath();
  } catch (const std::exception&) {
    return "";
  }
}

// Sets a list's index, or its default when the index does not exist.
void selectIndex(ComboBox& list, const std::string& stored, int fallback) {
  // Example with three items: stored "7" and fallback 1 selects 1; stored "" uses the fallback. A
  // fallback of 5 selects -1, that is, nothing.
  int index = isNumber(stored) ? std::stoi(stored) : fallback;
  if (index < 0 || index >= list.listCount()) index = fallback < list.listCount() ? fallback : -1;
  list.setListIndex(index);
}

}  // namespace

frmSetupExpert::frmSetupExpert(AddinContext& ctx) : forms::Form(ctx.forms, kFormName), ctx_(ctx) {
  // Connect looks the controls up by name, so they must exist first.
  Build();
  Connect();
}

std::string frmSetupExpert::Recipient() const {
  return get<ComboBox>("RecipientComboBox").text();
}

// The image serves as the pending flag: visible means saved, hidden means unsaved changes.
bool frmSetupExpert::NothingPending() const {
  return get<Image>("ImageSave").visible();
}

void frmSetupExpert::Changed() {
  // Programmatic changes during loading do not count as user edits.
  if (ctx_.state.loading) return;
  get<Image>("ImageSave").setVisible(false);
}

void frmSetupExpert::ShowSaved() {
  get<Image>("ImageSave").setVisible(true);
}

void frmSetupExpert::Connect() {
  // Every setting control marks the dialog as changed; the enabling rules follow the boxes.
  for (const auto& control : controls()) {
    Control* c = control.get();
    const std::string& name = c->name();
    // Setting controls are check boxes, text boxes, combo boxes and option buttons whose names do
    // not start with "Recipient" or "CommandButton". Choosing another entry therefore does not
    // mark the dialog as changed.
    const bool setting =
        name.rfind("Recipient", 0) != 0 && name.rfind("CommandButton", 0) != 0 &&
        (c->kind() == ControlKind::CheckBox || c->kind() == ControlKind::TextBox ||
         c->kind() == ControlKind::ComboBox || c->kind() == ControlKind::OptionButton);
    if (!setting) continue;
    c->Change.connect([this] { Changed(); });
    // Check boxes also rerun the enabling rules on every user click.
    if (c->kind() == ControlKind::CheckBox) {
      c->Click.connect([this] {
        if (!ctx_.state.loading) SetControls();
      });
    }
  }
  // Spin buttons get a range they never reach, so every click raises SpinUp or SpinDown; Spin and
  // sizeStep apply the real limits to the text.
  for (auto* spin : controlsOf<SpinButton>()) spin->setRange(-1000000, 1000000);

  get<ComboBox>("RecipientComboBox").Change.connect([this] {
    if (!ctx_.state.loading) RecipientChange();
  });
  get<ComboBox>("RecipientComboBox").KeyDown.connect([this](int& key, int) {
    // Delete removes the selected entry only outside loading and never at index 0, the default
    // entry. The key is cleared in either case.
    if (key != 46 /* Delete */ || ctx_.state.loading) return;
    key = 0;
    if (get<ComboBox>("RecipientComboBox").listIndex() > 0) RecipientDelete(false);
  });
  // A visible cover image means the button underneath is inactive. PageRule shows the images on
  // option pages, and shows the delete image for the default entry.
  auto covered = [this](const char* image) { return get<Image>(image).visible(); };
  get<CommandButton>("RecipientCommandButtonAdd").Click.connect([this, covered] {
    if (!covered("ImageRecipientAdd")) RecipientAdd(GetCtrlKey(ctx_));
  });
  get<CommandButton>("RecipientCommandButtonAddressbook").Click.connect([this, covered] {
    if (!covered("ImageRecipientAddressbook")) RecipientAddressbook(GetCtrlKey(ctx_));
  });
  get<CommandButton>("RecipientCommandButtonDelete").Click.connect([this, covered] {
    if (!covered("ImageRecipientDelete")) RecipientDelete(GetCtrlKey(ctx_));
  });

  get<MultiPage>("SettingsMultiPage").Change.connect([this] {
    if (ctx_.state.loading) return;
    // The main page is remembered in "Settings" so the next opening returns to it, and PageRule
    // updates the recipient controls for the new page.
    ctx_.settings.set("Settings", "SettingsMultiPage",
                      std::to_string(get<MultiPage>("SettingsMultiPage").value()));
    PageRule();
  });
  for (const char* pages : {"SendMultiPage", "ReceiveMultiPage"}) {
    get<MultiPage>(pages).Change.connect([this, pages] {
      if (!ctx_.state.loading)
        ctx_.settings.set("Settings", pages, std::to_string(get<MultiPage>(pages).value()));
    });
  }

  const struct {
    const char* spin;
    const char* box;
    int step, low, high;
  } spins[] = {{"ExtrasSpinButtonAttachmentsFolderEmptyDays",
                "ExtrasTextBoxAttachmentsFolderEmptyDays", 1, 1, 999},
               {"ExtrasSpinButtonMaxWidth", "ExtrasTextBoxMaxWidth", 10, 50, 3000},
               {"ExtrasSpinButtonStoreWarningSize", "ExtrasTextBoxStoreWarningSize", 10, 10, 9990},
               {"SendCompressSpinButtonMaxWidth", "SendCompressTextBoxMaxWidth", 10, 100, 9990},
               {"SendUploadSpinButtonDeleteFilesFromServer",
                "SendUploadTextBoxDeleteFilesFromServer", 1, 1, 99}};
  // Each spin clamps its box to the table's range. For example, Max. width at 3000 stays 3000
  // going up, and text "abc" going up becomes 10, clamped to 50.
  for (const auto& s : spins) {
    get<SpinButton>(s.spin).SpinUp.connect([this, s] { Spin(s.box, s.step, s.low, s.high); });
    get<SpinButton>(s.spin).SpinDown.connect([this, s] { Spin(s.box, -s.step, s.low, s.high); });
  }
  // The receive size: 50 KB or 1 MB a step, up to 9990 KB or 99 MB.
  auto sizeStep = [this](int direction) {
    // List index 1 is MB. In KB the value rises by 50 only below 9940, so the top is 9990; 9939
    // becomes 9989 and 9940 stays. Going down stops at 0, so 30 KB becomes 0.
    const bool mb = get<ComboBox>("ReceiveComboBoxAttachmentsBiggerAsUnit").listIndex() == 1;
    auto& box = get<TextBox>("ReceiveTextBoxAttachmentsBiggerAsSize");
    const int value = numberOf(box.text());
    if (direction > 0) {
      if (value < (mb ? 99 : 9940)) box.setText(std::to_string(value + (mb ? 1 : 50)));
    } else if (value > 0) {
      box.setText(std::to_string(std::max(0, value - (mb ? 1 : 50))));
    }
  };
  get<SpinButton>("ReceiveSpinButtonAttachmentsBiggerAsSize").SpinUp.connect([sizeStep] {
    sizeStep(1);
  });
  get<SpinButton>("ReceiveSpinButtonAttachmentsBiggerAsSize").SpinDown.connect([sizeStep] {
    sizeStep(-1);
  });
  get<ComboBox>("ReceiveComboBoxAttachmentsBiggerAsUnit").Change.connect([this] {
    if (!ctx_.state.loading) ReceiveUnitChange();
  });

  get<CheckBox>("ReceiveOptionsCheckBoxDoNotProcess").Click.connect([this] {
    auto& box = get<CheckBox>("ReceiveOptionsCheckBoxDoNotProcess");
    // Checking the box moves focus to its list, but only when the form is on screen.
    if (!ctx_.state.loading && box.value() && shown())
      moveFocus(get<TextBox>("ReceiveOptionsTextBoxDoNotProcess"));
  });
  get<CheckBox>("OptionsCheckBoxWarnMissingAttachments").Click.connect([this] {
    if (ctx_.state.loading || !get<CheckBox>("OptionsCheckBoxWarnMissingAttachments").value())
      return;
    // Turning the warning on while the current language's phrase list is empty opens the phrase
    // editor by raising that button's Click.
    if (ctx_.settings.get("Options", ctx_.state.german() ? "PhrasesDE" : "PhrasesEN").empty())
      get<CommandButton>("OptionsCommandButtonPhraseListEdit").Click.emit();
  });
  get<CheckBox>("ExtrasCheckBoxWarnEmptySubject").Click.connect([this] {
    // Unchecking hands over to ExtrasWarnEmptySubject.
    if (!ctx_.state.loading && !get<CheckBox>("ExtrasCheckBoxWarnEmptySubject").value())
      ExtrasWarnEmptySubject(ctx_);
  });

  // The folder buttons store their pick at once (the rule editor's functions).
  get<CommandButton>("ReceiveOptionsCommandButtonMoveFolder").Click.connect([this] {
    ReceiveOptionsSaveFolder(ctx_, *this, Recipient());
  });
  get<CommandButton>("ReceiveOptionsCommandButtonSaveVcardsFolder").Click.connect([this] {
    ReceiveOptionsSaveVcardsFolder(ctx_, *this, Recipient());
  });
  get<CommandButton>("SendOptionsCommandButtonSentMessageFolder").Click.connect([this] {
    SendOptionsSentMessageFolder(ctx_, *this, Recipient());
  });
  get<CommandButton>("SendUploadCommandButtonDeleteFilesFromFTPServer").Click.connect([this] {
    MsgBox(ctx_, "Noch nicht implemeniert.", vbCritical);
  });

  get<CommandButton>("OptionsCommandButtonWatchFolders").Click.connect([this] {
    ShowFrmWatchFolders(ctx_);
  });
  get<CommandButton>("OptionsCommandButtonPhraseListEdit").Click.connect([this] {
    // Only one phrase editor at a time. phrases is a local object, so it lasts only as long as
    // show() runs.
    if (ctx_.forms.find("frmPhrases")) return;
    frmPhrases phrases(ctx_);
    phrases.show();
  });
  get<CommandButton>("ExtrasCommandButtonAttachmentsFolderEmpty").Click.connect([this] {
    ExtrasAttachmentsFolderEmpty(ctx_, 0);
  });
  get<CommandButton>("ExtrasCommandButtonAttachmentsFolderOpen").Click.connect([this] {
    ExtasAttachmentsFolderOpen(ctx_);
  });
  get<CommandButton>("ExtrasCommandButtonAttachmentsFolderMove").Click.connect([this] {
    // Moving needs a known secure temp folder; without one, AttachmentsFolderUnknown is called
    // instead.
    if (GetSecureTempFolder(ctx_).empty()) return AttachmentsFolderUnknown(ctx_);
    if (ctx_.forms.find("frmMoveOLKFolder")) return;
    frmMoveOLKFolder move(ctx_);
    move.show();
  });
  get<CommandButton>("ExtrasCommandButtonEditCSS").Click.connect([this] { EditCss(); });

  get<CommandButton>("CommandButtonSave").Click.connect([this] {
    // Saving runs only when there are unsaved changes.
    if (!NothingPending()) SaveSettings(Recipient());
  });
  get<CommandButton>("CommandButtonReset").Click.connect([this] { ShowFrmReset(*this); });
  get<CommandButton>("CommandButtonExit").Click.connect([this] { unload(); });
  get<CommandButton>("CommandButtonHelp").Click.connect([this] { Help(); });
  get<CommandButton>("CommandButtonInfo").Click.connect([this] {
    if (ctx_.errorReporter) ctx_.errorReporter->ShowAboutInfo(ctx_.state.language);
  });
  get<CommandButton>("CommandButtonBeginner").Click.connect([this] {
    AddinContext& ctx = ctx_;
    // The beginner dialog opens only if unloading succeeded. QueryClose can cancel it, for example
    // when the save question is cancelled or the save fails.
    if (unload()) ShowFrmSetupBeginner(ctx, nullptr, true);
  });
  // Escape in these text boxes closes the dialog.
  for (const char* box :
       {"ReceiveOptionsTextBoxDoNotProcess", "ReceiveOptionsTextBoxMoveFolder",
        "ReceiveOptionsTextBoxSaveVcardsFolder", "OptionsTextBoxInsertAttachmentsName"}) {
    get<TextBox>(box).KeyDown.connect([this](int& key, int) {
      // Escape is cleared before unloading; the usual save question then decides what happens to
      // pending changes.
      if (key == 27) {
        key = 0;
        unload();
      }
    });
  }
}

void frmSetupExpert::Spin(const std::string& box, int step, int low, int high) {
  auto& text = get<TextBox>(box);
  // Non-numeric text counts as 0 before the step, so it jumps straight into range.
  const int value = numberOf(text.text()) + step;
  text.setText(std::to_string(std::min(high, std::max(low, value))));
}

// The number is not converted between units, only pulled into range. Switching to KB turns 30 into
// 0; switching to MB turns 2048 into 1.
void frmSetupExpert::ReceiveUnitChange() {
  auto& box = get<TextBox>("ReceiveTextBoxAttachmentsBiggerAsSize");
  const int value = numberOf(box.text());
  if (get<ComboBox>("ReceiveComboBoxAttachmentsBiggerAsUnit").listIndex() == 0) {
    if (value < 50) box.setText("0");
  } else if (value > 98) {
    box.setText("1");
  }
}

void frmSetupExpert::UserForm_Initialize() {
  AddinContext& ctx = ctx_;
  // The flag stays raised for the whole fill, so no control marks the dialog as changed and no
  // enabling handler runs midway.
  ctx.state.loading = true;
  try {
    // Labels come first because they create the list items that later steps select by index.
    SetLanguageExpert(ctx);
    FillRecipients();
    auto& servers = get<ComboBox>("SendUploadComboBoxFTPServer");
    servers.clear();
    for (const std::string& server :
         settings::SplitList(ctx.settings.get("FTPServer", "ServerList")))
      servers.addItem(server);
    // A stored page is used only if it exists and is visible. Otherwise the main pages open on
    // Receive and the sub pages on their first page.
    auto page = [&](const char* key, MultiPage& pages) {
      const int index = numberOf(ctx.settings.get("Settings", key));
      if (index >= 0 && index < pages.pageCount() && pages.page(index).visible)
        pages.setValue(index);
      else
        pages.setValue(key == std::string("SettingsMultiPage") ? kPageReceive : 0);
    };
    page("SettingsMultiPage", get<MultiPage>("SettingsMultiPage"));
    page("SendMultiPage", get<MultiPage>("SendMultiPage"));
    page("ReceiveMultiPage", get<MultiPage>("ReceiveMultiPage"));
    RecipientLoadSettings(Recipient());
    LoadOptions();
    auto& menuBar = get<CheckBox>("OptionsCheckBoxMenuBar");
    auto& sizeBox = get<CheckBox>("OptionsCheckBoxDisableAttachmentsSize");
    // Hosts 13 and later get the menu bar unchecked and disabled and always show the
    // attachment-size box. Older hosts show it only under "Simulate2010".
    if (ctx.state.hostMajorVersion >= 13) {
      menuBar.setValue(false);
      menuBar.setEnabled(false);
      sizeBox.setVisible(true);
    } else {
      menuBar.setEnabled(true);
      sizeBox.setVisible(ctx.settings.getBool("General", "Simulate2010"));
    }
    get<CheckBox>("ExtrasCheckBoxAttachmentsFolderEmpty")
        .setControlTipText(GetSecureTempFolder(ctx));
    SetControls();
    setCaption(" Quillbox");
  } catch (const std::exception& e) {
    ctx.ReportError("basfrmSetup.ShowFrmSetupExpert", e, 0);
  }
  // The dialog opens with nothing pending, even when the fill failed partway.
  ShowSaved();
  // Monitoring rests while the settings it follows are being edited.
  StopWatchingFolders(ctx);
  ctx.state.loading = false;
}

void frmSetupExpert::FillRecipients() {
  auto& combo = get<ComboBox>("RecipientComboBox");
  combo.clear();
  std::vector<std::string> entries = settings::RecipientEntries(ctx_.settings, ctx_.state.language);
  // The first entry is the default entry, named in the language of the moment.
  entries.front() = settings::DefaultEntryName(ctx_.state.language);
  for (const std::string& entry : entries) combo.addItem(entry);
  int index = numberOf(ctx_.settings.get("Recipients", "RecipientComboBox"));
  // A stored index outside the list selects the default entry.
  if (index < 0 || index >= combo.listCount()) index = 0;
  combo.setListIndex(index);
  combo.setControlTipText(combo.text());
}

void frmSetupExpert::RecipientLoadSettings(const std::string& entry) {
  AddinContext& ctx = ctx_;
  // The previous flag is restored at the end, so this works both inside UserForm_Initialize and
  // for a recipient change afterwards.
  const bool wasLoading = ctx.state.loading;
  ctx.state.loading = true;
  shownEntry_ = entry;
  RecipientTips();
  get<ComboBox>("RecipientComboBox").setControlTipText(entry);

  // Index 0, or nothing selected, counts as the default entry.
  const bool isDefault = get<ComboBox>("RecipientComboBox").listIndex() <= 0;
  const std::string receive = settings::RecipientSection(entry, "ReceiveSettings");
  // An empty do-not-process list switches its box off.
  if (ctx.settings.get(receive, "ReceiveOptionsTextBoxDoNotProcess").empty())
    ctx.settings.setBool(receive, "ReceiveOptionsCheckBoxDoNotProcess", false);
  // This writes to the stored settings, not only to the box: an empty list saves its switch as
  // off.
  for (const RecipientPage& page : kRecipientPages) {
    const std::string section = settings::RecipientSection(entry, page.section);
    for (const char* box : page.checks) {
      bool value = ctx.settings.getBool(section, box);
      // The default entry swaps out unless told otherwise; other entries leave it to the
      // default entry until they are switched on.
      if (std::string(box) == "ReceiveCheckBoxAttachmentsBiggerAs" &&
          !ctx.settings.find(section, box))
        value = isDefault;
      get<CheckBox>(box).setValue(value);
    }
    for (const char* box : page.texts) get<TextBox>(box).setText(ctx.settings.get(section, box));
    for (const char* list : page.lists) {
      // A list without a valid stored index gets the application's default index for that key.
      selectIndex(get<ComboBox>(list), ctx.settings.get(section, list),
                  numberOf(settings::DefaultOf(settings::kAppQuillbox, section, list)));
    }
  }
  for (const OptionGroup& group : kOptionGroups) {
    const std::string section = settings::RecipientSection(entry, group.section);
    const std::string stored = ctx.settings.get(section, group.key);
    const std::string fallback = settings::DefaultOf(settings::kAppQuillbox, section, group.key);
    bool found = false;
    // The stored word counts only if one of the group's buttons carries it. Otherwise the
    // application default is used, and if that matches no button either, the buttons keep their
    // previous state.
    for (const auto& [suffix, word] : group.buttons) found = found || stored == word;
    for (const auto& [suffix, word] : group.buttons) {
      if (word == (found ? stored : fallback))
        get<OptionButton>(std::string(group.key) + suffix).setValue(true);
    }
  }
  // The server list: the stored server's text, else the first.
  auto& servers = get<ComboBox>("SendUploadComboBoxFTPServer");
  // The server is stored under a key that includes the entry name, such as
  // "SendUploadComboBoxFTPServer\\" followed by the entry. An unknown name selects the first
  // server, or nothing when the list is empty.
  const int server = servers.findText(ctx.settings.get(
      settings::RecipientSection(entry, "SendSettings"), "SendUploadComboBoxFTPServer\\" + entry));
  servers.setListIndex(server >= 0 ? server : (servers.listCount() > 0 ? 0 : -1));
  // The three mail folders, stored per mail profile.
  const std::string profile = profileName(ctx);
  // Each folder is read for the current profile. An empty result shows the host's default folder
  // of that kind.
  const struct {
    const char* section;
    const char* box;
    int folder;
  } folders[] = {{"ReceiveSettings", "ReceiveOptionsTextBoxMoveFolder", ol::olFolderInbox},
                 {"ReceiveSettings", "ReceiveOptionsTextBoxSaveVcardsFolder", ol::olFolderContacts},
                 {"SendSettings", "SendOptionsTextBoxSentMessageFolder", ol::olFolderSentMail}};
  for (const auto& f : folders) {
    std::string path =
        settings::ReadProfileFolder(ctx.settings, settings::RecipientSection(entry, f.section),
                                    profile, f.box)
            .text;
    if (path.empty()) path = defaultFolderPath(ctx, f.folder);
    get<TextBox>(f.box).setText(path);
    get<TextBox>(f.box).setControlTipText(path);
  }
  // The rule list is loaded for the new entry before SetControls, because the enabling depends on
  // it.
  ReceiveSwapOutRulesLoad(ctx, *this, entry);
  SetControls();
  ctx.state.loading = wasLoading;
}

void frmSetupExpert::RecipientTips() {
  AddinContext& ctx = ctx_;
  // The tips name the shown entry because Ctrl+click copies its settings into the new recipient.
  const std::string quoted = "\"" + shownEntry_ + "\"";
  get<CommandButton>("RecipientCommandButtonAddressbook")
      .setControlTipText(
          ctx.state.german()
              ? "Empfänger aus Adressbuch auswählen... (+STRG=Einstellungen von " + quoted +
                    " übernehmen)"
              : "Choose recipient from Addressbook... (+CTRL=Inherit settings from " + quoted +
                    ")");
  get<CommandButton>("RecipientCommandButtonAdd")
      .setControlTipText(
          ctx.state.german()
              ? "Empfänger manuell eingeben... (+STRG=Einstellungen von " + quoted + " übernehmen)"
              : "Enter recipient manually... (+CTRL=Inherit settings from " + quoted + ")");
}

void frmSetupExpert::LoadOptions() {
  AddinContext& ctx = ctx_;
  for (const char* box : kOptionChecks)
    get<CheckBox>(box).setValue(ctx.settings.getBool("Options", box));
  // On host versions 1 to 11, the hyperlink box is explicitly unchecked when nothing is stored for
  // it.
  if (ctx.state.hostMajorVersion > 0 && ctx.state.hostMajorVersion <= 11 &&
      !ctx.settings.find("Options", "OptionsCheckBoxDisableHyperlinkWarning"))
    get<CheckBox>("OptionsCheckBoxDisableHyperlinkWarning").setValue(false);
  for (const char* box : kOptionTexts) get<TextBox>(box).setText(ctx.settings.get("Options", box));
  for (const char* list : kOptionLists) {
    selectIndex(get<ComboBox>(list), ctx.settings.get("Options", list),
                numberOf(settings::DefaultOf(settings::kAppQuillbox, "Options", list)));
  }
  // The attachments-name template is kept separately per language. WriteOptions stores it under
  // the same language's key, so switching language shows the other template.
  get<TextBox>("OptionsTextBoxInsertAttachmentsName")
      .setText(ctx.settings.get("Options", ctx.state.german()
                                               ? "OptionsTextBoxInsertAttachmentsNameGerman"
                                               : "OptionsTextBoxInsertAttachmentsNameEnglish"));
}

void frmSetupExpert::PageRule() {
  const int page = get<MultiPage>("SettingsMultiPage").value();
  // Pages before kPageOptions are per recipient: the entry list is usable only there, and the add,
  // address book and delete buttons are covered elsewhere. Delete is also covered for the default
  // entry.
  const bool perRecipient = page < kPageOptions;
  get<ComboBox>("RecipientComboBox").setEnabled(perRecipient);
  get<Image>("ImageRecipientAdd").setVisible(!perRecipient);
  get<Image>("ImageRecipientAddressbook").setVisible(!perRecipient);
  get<Image>("ImageRecipientDelete")
      .setVisible(!perRecipient || get<ComboBox>("RecipientComboBox").listIndex() <= 0);
}

void frmSetupExpert::SetControls() {
  // enable uses find, so a name without a control is skipped, whereas on uses get.
  auto on = [this](const char* box) { return get<CheckBox>(box).value(); };
  auto enable = [this](std::initializer_list<const char*> names, bool enabled) {
    for (const char* name : names) {
      if (Control* c = find(name)) c->setEnabled(enabled);
    }
  };
  PageRule();

  // The swap-out switch governs the size controls, the first receive sub page and both options
  // that depend on it.
  const bool swapOut = on("ReceiveCheckBoxAttachmentsBiggerAs");
  enable({"ReceiveTextBoxAttachmentsBiggerAsSize", "ReceiveSpinButtonAttachmentsBiggerAsSize",
          "ReceiveComboBoxAttachmentsBiggerAsUnit", "ReceiveOptionsCheckBoxDoNotProcess",
          "ReceiveOptionsCheckBoxSaveVcardsFolder"},
         swapOut);
  auto& receivePages = get<MultiPage>("ReceiveMultiPage");
  receivePages.page(0).enabled = swapOut;
  // Called after changing page flags so the page headers follow them.
  receivePages.pagesChanged();
  SetSwapOutRuleControls(ctx_, *this);
  enable({"ReceiveOptionsTextBoxDoNotProcess"},
         swapOut && on("ReceiveOptionsCheckBoxDoNotProcess"));
  enable({"ReceiveOptionsTextBoxMoveFolder", "ReceiveOptionsCheckBoxSentFolder"},
         on("ReceiveOptionsCheckBoxMoveFolder"));
  const bool vcards = swapOut && on("ReceiveOptionsCheckBoxSaveVcardsFolder");
  enable({"ReceiveOptionsTextBoxSaveVcardsFolder", "ReceiveOptionsCommandButtonSaveVcardsFolder",
          "ReceiveOptionsOptionButtonSaveVcardsFolderReplace",
          "ReceiveOptionsOptionButtonSaveVcardsFolderDontReplace"},
         vcards);
  enable({"ReceiveOptionsCheckBoxShowUndoWarning"}, on("ReceiveOptionsCheckBoxUndoUnsafeFiles"));

  enable({"OptionsCheckBoxIgnoreOwnVcards"}, on("OptionsCheckBoxWarnMissingAttachments"));
  enable({"OptionsTextBoxInsertAttachmentsName"}, on("OptionsCheckBoxInsertAttachmentsName"));
  enable({"OptionsComboBoxCompatibility"}, on("OptionsCheckBoxCompatibility"));
  const bool empty = on("ExtrasCheckBoxAttachmentsFolderEmpty");
  enable(
      {"ExtrasCheckBoxAttachmentsFolderEmptyConfirm", "ExtrasCheckBoxAttachmentsFolderEmptyDays"},
      empty);
  enable({"ExtrasTextBoxAttachmentsFolderEmptyDays", "ExtrasSpinButtonAttachmentsFolderEmptyDays",
          "ExtrasLabelAttachmentsFolderEmptyDays"},
         empty && on("ExtrasCheckBoxAttachmentsFolderEmptyDays"));
  enable({"ExtrasTextBoxMaxWidth", "ExtrasSpinButtonMaxWidth", "ExtrasLabelMaxWidth"},
         on("ExtrasCheckBoxMaxWidth"));
  enable({"ExtrasTextBoxStoreWarningSize", "ExtrasSpinButtonStoreWarningSize",
          "ExtrasLabelStoreWarning", "ExtrasCheckBoxDefaultStoreOnly"},
         on("ExtrasCheckBoxStoreWarning"));

  // The hidden Send page.
  const bool send = on("SendCheckBoxEmailsBiggerAs");
  enable({"SendTextBoxEmailsBiggerAsSize", "SendSpinButtonEmailsBiggerAsSize",
          "SendComboBoxEmailsBiggerAsUnit", "SendComboBoxEmailsBiggerAsAction"},
         send);
  auto& sendPages = get<MultiPage>("SendMultiPage");
  // The first three send sub pages follow the send switch together.
  for (int i = 0; i < 3; ++i) sendPages.page(i).enabled = send;
  sendPages.pagesChanged();
  enable({"SendCompressTextBoxMaxWidth", "SendCompressSpinButtonMaxWidth",
          "SendCompressLabelMaxWidth"},
         on("SendCompressCheckBoxMaxWidth"));
  enable({"SendCompressCheckBoxArchiveAltAction"}, on("SendCompressCheckBoxArchive"));
  enable({"SendCompressComboBoxArchiveAltAction"},
         on("SendCompressCheckBoxArchive") && on("SendCompressCheckBoxArchiveAltAction"));
  enable({"SendSplitComboBoxSplitAltAction"}, on("SendSplitCheckBoxSplitAltAction"));
  // The upload controls need at least one server, and the cover image is shown when there is none.
  const bool servers = get<ComboBox>("SendUploadComboBoxFTPServer").listCount() > 0;
  enable({"SendUploadComboBoxFTPServer", "SendUploadCheckBoxUserName",
          "SendUploadCheckBoxCheckDownload", "SendUploadCheckBoxCreateUniqueDirectory",
          "SendUploadCheckBoxDeleteFilesFromServer", "SendUploadCheckBoxShowState"},
         servers);
  get<Image>("SendUploadImageDeleteFilesFromFTPServer").setVisible(!servers);
  enable({"SendUploadTextBoxUserName", "SendUploadTextBoxPassword"},
         servers && on("SendUploadCheckBoxUserName"));
  enable({"SendUploadTextBoxDeleteFilesFromServer", "SendUploadSpinButtonDeleteFilesFromServer",
          "SendUploadLabelDeleteFilesFromServer"},
         on("SendUploadCheckBoxDeleteFilesFromServer"));
  // The close option needs both the show-state box and a selected server.
  enable({"SendUploadCheckBoxShowStateClose"},
         on("SendUploadCheckBoxShowState") &&
             get<ComboBox>("SendUploadComboBoxFTPServer").listIndex() >= 0);
  enable(
      {"SendSecurityTextBoxRenameUnsafeFiles", "SendSecurityCheckBoxRenameUnsafeFilesInArchives"},
      on("SendSecurityCheckBoxRenameUnsafeFiles"));
  enable({"SendOptionsCheckBoxRemoveAttachmentsAndLinksConfirm"},
         on("SendOptionsCheckBoxRemoveAttachmentsAndLinks"));
  enable({"SendOptionsTextBoxSentMessageFolder"}, on("SendOptionsCheckBoxSentMessageFolder"));
}

void frmSetupExpert::ShowPage(int page, int subPage) {
  const bool wasLoading = ctx_.state.loading;
  // The flag keeps the MultiPage Change handlers from storing this page as the remembered one, so
  // navigation by Fail is not remembered.
  ctx_.state.loading = true;
  get<MultiPage>("SettingsMultiPage").setValue(page);
  if (subPage >= 0)
    get<MultiPage>(page == kPageSend ? "SendMultiPage" : "ReceiveMultiPage").setValue(subPage);
  ctx_.state.loading = wasLoading;
  PageRule();
}

bool frmSetupExpert::Fail(int page, int subPage, const std::string& message,
                          const std::string& focus) {
  // Fail always returns false so that callers can end with return Fail(...). Focus moves only to a
  // control that exists, is usable and sits on a form that is on screen.
  ShowPage(page, subPage);
  MsgBox(ctx_, message, vbCritical);
  if (Control* control = find(focus); control && shown() && usable(*control)) moveFocus(*control);
  return false;
}

bool frmSetupExpert::CheckNumbers() {
  for (const NumberField& field : kNumbers) {
    auto& box = get<TextBox>(field.box);
    const std::string text = box.text();
    // The first out-of-range field stops the check.
    if (isNumber(text) && numberOf(text) >= field.low && numberOf(text) <= field.high) continue;
    // A field the user cannot reach is reset silently to its stored default, or to low when that
    // default is empty. For example, a disabled Max. width of "20" becomes the default or "50".
    if (!usable(box)) {
      // A value the user cannot reach now is not theirs to mend: it goes back to its default.
      const bool wasLoading = ctx_.state.loading;
      ctx_.state.loading = true;
      box.setText(settings::DefaultOf(settings::kAppQuillbox, "Options", field.box).empty()
                      ? std::to_string(field.low)
                      : settings::DefaultOf(settings::kAppQuillbox, "Options", field.box));
      ctx_.state.loading = wasLoading;
      continue;
    }
    const std::string range = std::to_string(field.low) + (ctx_.state.german() ? " bis " : " to ") +
                              std::to_string(field.high);
    // Example message: Please enter a number from 50 to 3000 in the field "Max. width".
    return Fail(field.page, field.subPage,
                ctx_.state.german() ? "Bitte geben Sie im Feld \"" + std::string(field.german) +
                                          "\" eine Zahl von " + range + " ein."
                                    : "Please enter a number from " + range + " in the field \"" +
                                          field.english + "\".",
                field.box);
  }
  return true;
}

bool frmSetupExpert::SaveSettings(const std::string& recipient) {
  AddinContext& ctx = ctx_;
  // The checks of the hidden Send page are left out: nobody could mend what they find.
  if (get<CheckBox>("OptionsCheckBoxInsertAttachmentsName").value() &&
      get<TextBox>("OptionsTextBoxInsertAttachmentsName").text().find("%n") == std::string::npos) {
    // The attachments-name template must contain %n when the option is on.
    return Fail(kPageOptions, -1,
                ctx.text("Die Option zum Einfügen der Anlagennamen ist aktiviert,\r\n"
                         "aber der Platzhalter %n fehlt (siehe Hilfe)",
                         "The option to insert attachments names is activated\r\n"
                         "but the place holder %n is missing (see help)"),
                "OptionsTextBoxInsertAttachmentsName");
  }
  if (get<CheckBox>("ReceiveCheckBoxAttachmentsBiggerAs").value()) {
    // With swap-out on, an empty rule list blocks saving; without that list control the check is
    // skipped.
    auto* rules = dynamic_cast<ListBox*>(find("ReceiveSwapOutListBoxRules"));
    if (rules && rules->listCount() == 0) {
      return Fail(
          kPageReceive, 0,
          ctx.text("Es wurden keine Regeln zum Auslagern definiert.", "No rules are defined."),
          "ReceiveSwapOutListBoxRules");
    }
  }
  // Checking the numbers comes last, after the two checks above.
  if (!CheckNumbers()) return false;
  try {
    // One transaction: another process never reads half of a save.
    ctx.store.transaction([&] {
      // If any of the three writes throws, the message below reports it, false is returned and the
      // image stays hidden, so the changes remain pending.
      WriteRecipient(recipient);
      CopyRules(ctx, recipient, "ToOriginal");
      WriteOptions();
    });
    // Switches in the host apply only after the stored values were written successfully.
    ApplyOutlookSwitches();
  } catch (const std::exception& e) {
    MsgBox(ctx,
           std::string(ctx.text("Die Einstellungen konnten nicht gespeichert werden:",
                                "The settings could not be saved:")) +
               "\r\n" + e.what(),
           vbCritical);
    return false;
  }
  ShowSaved();
  // Re-enables the entry list according to the current page, as PageRule does.
  get<ComboBox>("RecipientComboBox")
      .setEnabled(get<MultiPage>("SettingsMultiPage").value() < kPageOptions);
  return true;
}

void frmSetupExpert::WriteRecipient(const std::string& recipient) {
  settings::Settings& s = ctx_.settings;
  for (const RecipientPage& page : kRecipientPages) {
    const std::string section = settings::RecipientSection(recipient, page.section);
    for (const char* box : page.checks) s.setBool(section, box, get<CheckBox>(box).value());
    for (const char* box : page.texts) s.set(section, box, get<TextBox>(box).text());
    for (const char* list : page.lists)
      s.set(section, list, std::to_string(get<ComboBox>(list).listIndex()));
  }
  for (const OptionGroup& group : kOptionGroups) {
    const std::string section = settings::RecipientSection(recipient, group.section);
    for (const auto& [suffix, word] : group.buttons) {
      // The checked button's word is stored; when no button is checked, the key is left as it was.
      if (get<OptionButton>(std::string(group.key) + suffix).value())
        s.set(section, group.key, word);
    }
  }
  s.set(settings::RecipientSection(recipient, "SendSettings"),
        "SendUploadComboBoxFTPServer\\" + recipient,
        get<ComboBox>("SendUploadComboBoxFTPServer").text());
}

void frmSetupExpert::WriteOptions() {
  settings::Settings& s = ctx_.settings;
  for (const char* box : kOptionChecks) s.setBool("Options", box, get<CheckBox>(box).value());
  for (const char* box : kOptionTexts) s.set("Options", box, get<TextBox>(box).text());
  for (const char* list : kOptionLists)
    s.set("Options", list, std::to_string(get<ComboBox>(list).listIndex()));
  s.set("Options",
        ctx_.state.german() ? "OptionsTextBoxInsertAttachmentsNameGerman"
                            : "OptionsTextBoxInsertAttachmentsNameEnglish",
        get<TextBox>("OptionsTextBoxInsertAttachmentsName").text());
}

void frmSetupExpert::ApplyOutlookSwitches() {
  AddinContext& ctx = ctx_;
  // The attachment-size warning is switched only on hosts 13 and later; the hyperlink warning and
  // the unsafe-file setting are switched on every host.
  if (ctx.state.hostMajorVersion >= 13) {
    if (get<CheckBox>("OptionsCheckBoxDisableAttachmentsSize").value())
      DisableAttachmentWarning(ctx);
    else
      EnableAttachmentWarning(ctx);
  }
  if (get<CheckBox>("OptionsCheckBoxDisableHyperlinkWarning").value())
    DisableHyperlinkWarning(ctx);
  else
    EnableHyperlinkWarning(ctx);
  SecureAttachments(ctx, get<CheckBox>("OptionsCheckBoxUnlockUnsafeFiles").value());
}

bool frmSetupExpert::ExitFormSetupExpert(const std::string& recipient) {
  AddinContext& ctx = ctx_;
  if (!NothingPending()) {
    const int answer =
        MsgBox(ctx, ctx.text("Änderungen speichern?", "Save changes?"), vbYesNoCancel + vbQuestion);
    // Cancel keeps the dialog open, and so does a failing save after Yes. No closes it and drops
    // the changes.
    if (answer == vbCancel) return false;
    if (answer == vbYes && !SaveSettings(recipient)) return false;
  }
  // The dialogs that work for this one go with it.
  ctx.forms.unload("frmMoveFolder");
  // The move-folder and path editor dialogs opened from this one close with it.
  ctx.forms.unload("frmPathSettings");
  return true;
}

void frmSetupExpert::UserForm_QueryClose(bool& cancel, int) {
  // Setting cancel keeps the form loaded, so unload() reports failure to its callers.
  if (!ExitFormSetupExpert(Recipient())) cancel = true;
}

void frmSetupExpert::UserForm_Terminate() {
  // Monitoring starts again with the settings as they are now.
  try {
    // Monitoring, stopped at initialization, restarts with the settings as stored now. Failures
    // are reported, not thrown.
    StopWatchingFolders(ctx_);
    WatchFolders(ctx_);
  } catch (const std::exception& e) {
    ctx_.ReportError("basfrmSetup.ExitFormSetupExpert", e, 0);
  }
}

void frmSetupExpert::EditCss() {
  AddinContext& ctx = ctx_;
  const std::string path =
      settings::GetAppDataFolder(ctx.platform.knownFolders, ctx.state.language).path + "style.css";
  std::error_code error;
  // The error_code overload keeps exists() from throwing; a missing file only shows the message.
  if (!std::filesystem::exists(path, error)) {
    MsgBox(ctx,
           ctx.text("Die CSS-Datei wurde nicht gefunden.",
                    "The CSS file was not found. Please choose another file."),
           vbCritical);
    return;
  }
  ctx.platform.shell.open(path);
}

void frmSetupExpert::Help() {
  ShowHelp(ctx_, name());
}

void ShowFrmSetupExpert(AddinContext& ctx, const Ref<ol::Inspector>&, bool fromBeginner) {
  try {
    // One instance: an open settings dialog comes to the front instead. Every window flag is
    // cleared when the add-in connects, so a flag without a loaded form here belongs to no
    // dialog of this session and does not keep this one shut.
    if (!fromBeginner) {
      for (const char* name : {kFormName, "frmSetupBeginner"}) {
        if (Form* open = ctx.forms.find(name)) {
          open->show(ShowMode::Modeless);
          return;
        }
      }
    } else if (Form* open = ctx.forms.find(kFormName)) {
      open->show(ShowMode::Modeless);
      return;
    }
    // No new dialog while another fill is under way.
    if (ctx.state.loading) return;
    ctx.settings.set("General", "Mode", "Expert");
    auto form = std::make_unique<frmSetupExpert>(ctx);
    frmSetupExpert* dialog = form.get();
    // The previous dialog object (closed) goes; a loaded one would have been found above.
    ctx.modelessForms[kFormName] = std::move(form);
    dialog->show(ShowMode::Modeless);
    // Focus goes to the close button only when the form actually appeared.
    if (dialog->shown()) dialog->moveFocus(dialog->get<CommandButton>("CommandButtonExit"));
  } catch (const std::exception& e) {
    ctx.ReportError("basfrmSetup.ShowFrmSetupExpert", e, 0);
  }
}

}  // namespace qb
