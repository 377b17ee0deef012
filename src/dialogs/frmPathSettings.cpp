/*
 * A settings dialog for the filing scheme: a base folder, up to six sub-directory levels, up to
 * five file-name parts with a prefix, date formats, separator and serial-number settings. In
 * e-mail mode it edits the "SaveEmails" section; otherwise it edits the working-copy section of
 * the rule selected in the owner dialog. The constructor builds the controls and
 * UserForm_Initialize fills and loads them. Every edit then runs SetComboBoxes, which keeps each
 * level's list free of elements used above it, and BuildPreview, which writes the current values
 * to a preview section and shows a sample path. ExitPathSettingForm writes the scheme to its real
 * section on close, drops the preview section and hands the base folder back to the owner. The
 * filling_ flag stops the change handlers while the code itself fills controls.
 */
#include "dialogs/frmPathSettings.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <set>

#include "commands/CommandFunctions.h"
#include "dialogs/Pickers.h"
#include "engine/FileNames.h"
#include "engine/PathTemplate.h"
#include "engine/Utf8Text.h"
#include "forms/MessageBox.h"
#include "forms/UserInterface.h"
#include "host/Messages.h"
#include "maintenance/frmMoveFolder.h"
#include "settings/ListText.h"
#include "settings/SwapOutRules.h"
#include "settings/WellKnownFolders.h"

namespace qb {
namespace {

using namespace forms;

// The German and English text of one list element. The same index stands for the same element in
// both languages, so a stored value in either language maps to one index.
struct Name {
  const char* german;
  const char* english;
};

// Index 0 is the empty element, which ends the chain of levels. The other indices are what
// GetBoxValue tests: 1 profile, 2 folder path, 3 subject, 4 sender name, 5 sender address, 6 date.
constexpr std::array<Name, 7> kFolderElements{{{"", ""},
                                               {"Profilname", "Profile Name"},
                                               {"Ordnerpfad", "Folderpath"},
                                               {"Betreff", "Subject"},
                                               {"Absender (Name)", "Sendername"},
                                               {"E-Mail (Absender)", "E-mail address (Sender)"},
                                               {"Datum (E-Mail)", "Date (e-mail)"}}};
// File-name elements: 1 is the serial number, and 2 to 5 reuse the folder list's texts for
// subject, sender name, sender address and date, one index lower.
constexpr std::array<Name, 6> kFileElements{{{"", ""},
                                             {"Lfd. Nr.", "Ser. no."},
                                             {"Betreff", "Subject"},
                                             {"Absender (Name)", "Sendername"},
                                             {"E-Mail (Absender)", "E-mail address (Sender)"},
                                             {"Datum (E-Mail)", "Date (e-mail)"}}};
// The fixed date formats. LoadValues offers them after the stored format.
constexpr std::array<const char*, 6> kDateFormats{"JJJJ-MM-TT", "TT.MM.JJJJ", "TT.MM.JJ",
                                                  "T.MM.JJ",    "T.M.JJ",     "T.M.JJJJ"};

// Each page: control name, German caption, English caption.
constexpr const char* kPages[][4] = {
    {"PageMainDirectory", "Hauptverzeichnis", "Main directory", ""},
    {"PageSubDirectory", "Unterverzeichnis", "Sub directory", ""},
    {"PageFileName", "Dateiname", "Filename", ""},
    {"PageSettings", "Einstellungen", "Settings", ""},
    {"PageOptions", "Optionen", "Options", ""}};
// The page accelerators, German then English, in kPages order.
constexpr const char* kAccelerators[][2] = {
    {"H", "m"}, {"U", "s"}, {"D", "f"}, {"E", "e"}, {"O", "O"}};

// Values of MultiPage1.value() and of the remembered page in "General/PathSettingsMultiPage1".
constexpr int kPageMain = 0, kPageSub = 1, kPageFile = 2;
// Warning pairs for Warn: German first, English second.
constexpr const char* kFileWarning[] = {"Die Zeichen ?/\\:<>|* sind für Dateinamen nicht erlaubt.",
                                        "The characters ?/\\:<>|* are not valid for filenames."};
constexpr const char* kPathWarning[] = {
    "Die Zeichen ?/\\:<>|* sind für Verzeichnisnamen nicht erlaubt.",
    "The characters ?/\\:<>|* are not valid for pathnames."};

// The search starts at 1, so an empty or unknown text yields 0, the empty element. A text matches
// in either language.
template <std::size_t N>
int indexOf(const std::array<Name, N>& names, const std::string& element) {
  for (std::size_t i = 1; i < N; ++i) {
    if (element == names[i].german || element == names[i].english) return static_cast<int>(i);
  }
  return 0;
}

// Only spaces are trimmed: "  ab " gives "ab", and an all-space text gives "".
std::string trimBlanks(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string withoutUnderscores(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '_'), text.end());
  return text;
}

// Adds a trailing "/" unless one is already there: "/x" becomes "/x/". An empty folder stays
// empty.
std::string withSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// Adds the five pages with their English captions, which SetLanguage later replaces. It returns
// the pages so the call fits into the member initializer.
MultiPage& withPages(MultiPage& pages) {
  for (const auto& page : kPages) pages.addPage(page[0], page[2]);
  return pages;
}

}  // namespace

// The folder-level index of a stored element text, or 0.
int GetListIndexByValue2(const std::string& element) {
  return indexOf(kFolderElements, element);
}

// The file-part index of a stored element text, or 0.
int GetListIndexByValue3(const std::string& element) {
  return indexOf(kFileElements, element);
}

// Controls are placed on a page by the page's control name; those without a page name sit below
// the pages.
frmPathSettings::frmPathSettings(AddinContext& ctx, Form* owner)
    : Form(ctx.forms, "frmPathSettings"),
      ctx_(ctx),
      owner_(owner),
      MultiPage1(withPages(add<MultiPage>("MultiPage1"))),
      ReceiveSwapOutComboBoxSaveFolder(
          add<ComboBox>("ReceiveSwapOutComboBoxSaveFolder", kPages[0][0])),
      ReceiveSwapOutCommandButtonSaveFolderChoose(
          add<CommandButton>("ReceiveSwapOutCommandButtonSaveFolderChoose", kPages[0][0])),
      TextBoxFilenamePrefix(add<TextBox>("TextBoxFilenamePrefix", kPages[2][0])),
      ComboBoxDateFormatSubDirectory(add<ComboBox>("ComboBoxDateFormatSubDirectory", kPages[1][0])),
      ComboBoxDateFormatFileName(add<ComboBox>("ComboBoxDateFormatFileName", kPages[2][0])),
      TextBoxSeperator(add<TextBox>("TextBoxSeperator", kPages[3][0])),
      ComboBoxDigits(add<ComboBox>("ComboBoxDigits", kPages[3][0])),
      TextBoxStart(add<TextBox>("TextBoxStart", kPages[3][0])),
      CheckBoxUseRecipient(add<CheckBox>("CheckBoxUseRecipient", kPages[4][0])),
      LabelExample(add<Label>("LabelExample")),
      TextBoxPreview(add<TextBox>("TextBoxPreview")),
      CheckBoxRootPath(add<CheckBox>("CheckBoxRootPath")),
      LabelWarning(add<Label>("LabelWarning")),
      CommandButtonHelp(add<CommandButton>("CommandButtonHelp")),
      CommandButtonExit(add<CommandButton>("CommandButtonExit")) {
  // ShowPathSettingsForm sets this key just before it constructs the form.
  emailMode_ = ctx.settings.getBool("General", "SaveEmails");
  // Without an explicit owner, the open dialog matching the mode becomes the owner, if there is
  // one.
  if (!owner_) owner_ = ctx.forms.find(emailMode_ ? "frmSwapOut" : "frmSetupExpert");
  // In rule mode the entry and the selected rule come from the owner's controls. With no rule
  // selected, rule_ stays "" and ExitPathSettingForm then writes nothing.
  if (!emailMode_ && owner_) {
    if (auto* entry = dynamic_cast<ComboBox*>(owner_->find("RecipientComboBox")))
      entry_ = entry->text();
    if (auto* rules = dynamic_cast<ListBox*>(owner_->find("ReceiveSwapOutListBoxRules")))
      rule_ = rules->listIndex() < 0 ? "" : rules->text();
  }
  Build();
}

std::string frmPathSettings::SchemeSection() const {
  if (emailMode_) return "SaveEmails";
  return settings::RuleSection(entry_, rule_, settings::RuleSet::WorkingCopy);
}

// Path lengths live in "Settings" in e-mail mode and in the rule's own section otherwise.
std::string frmPathSettings::PathLenSection() const {
  return emailMode_ ? "Settings" : SchemeSection();
}

void frmPathSettings::Build() {
  setGeometry({0, 0, 424, 300});
  auto place = [](Control& c, double l, double t, double w, double h) {
    c.setGeometry({l, t, w, h});
  };
  place(MultiPage1, 6, 6, 412, 132);
  // Main directory.
  place(ReceiveSwapOutComboBoxSaveFolder, 10, 24, 360, 18);
  place(ReceiveSwapOutCommandButtonSaveFolderChoose, 374, 24, 24, 18);
  ReceiveSwapOutCommandButtonSaveFolderChoose.setCaption("...");
  // Sub directory: six levels in two rows, "\" between them.
  const std::string sub = kPages[kPageSub][0], file = kPages[kPageFile][0];
  // Six folder levels in two rows of three become levels_[0..5]; for example, level 5 (i=4) sits
  // at left 142, top 42.
  for (int i = 0; i < 6; ++i) {
    auto& box = add<ComboBox>("ComboBox" + std::to_string(i + 1), sub);
    box.setStyle(ComboStyle::DropDownList);
    place(box, 10 + (i % 3) * 132, 12 + (i / 3) * 30, 118, 18);
    levels_.push_back(&box);
    // Five separator labels, one between each pair of neighbouring levels.
    if (i < 5) {
      auto& backslash = add<Label>("LabelBackslash" + std::to_string(i + 1), sub);
      backslash.setCaption("/");
      place(backslash, 10 + (i % 3) * 132 + 121, 14 + (i / 3) * 30, 8, 14);
    }
  }
  place(add<Label>("LabelDateFormatSubDirectory", sub), 10, 78, 200, 14);
  place(ComboBoxDateFormatSubDirectory, 214, 76, 110, 18);
  // File name: the prefix, then five parts each followed by the separator.
  place(TextBoxFilenamePrefix, 10, 12, 80, 18);
  const char* separators[] = {"LabelSeperator", "LabelSeperator1", "LabelSeperator2",
                              "LabelSeperator3", "LabelSeperator4"};
  // Five file parts become levels_[6..10]. The first two share the prefix's row at left 96 and
  // 246; the other three take the second row at 10, 142 and 274.
  for (int i = 0; i < 5; ++i) {
    auto& box = add<ComboBox>("ComboBox" + std::to_string(i + 7), file);
    box.setStyle(ComboStyle::DropDownList);
    const double left = i < 2 ? 96 + i * 150 : 10 + (i - 2) * 132;
    const double top = i < 2 ? 12 : 42;
    place(box, left, top, 118, 18);
    levels_.push_back(&box);
    auto& separator = add<Label>(separators[i], file);
    separator.setCaption("*");
    place(separator, left + 121, top + 2, 8, 14);
  }
  place(add<Label>("LabelDateFormatFileName", file), 10, 78, 200, 14);
  place(ComboBoxDateFormatFileName, 214, 76, 110, 18);
  // Settings.
  const std::string settingsPage = kPages[3][0];
  place(add<Label>("LabelSeperatorText", settingsPage), 10, 14, 130, 14);
  place(TextBoxSeperator, 146, 12, 60, 18);
  place(add<Label>("LabelSerNo", settingsPage), 10, 38, 200, 14);
  place(add<Label>("LabelDigits", settingsPage), 22, 58, 118, 14);
  ComboBoxDigits.setStyle(ComboStyle::DropDownList);
  place(ComboBoxDigits, 146, 56, 60, 18);
  place(add<Label>("LabelStart", settingsPage), 22, 82, 118, 14);
  place(TextBoxStart, 146, 80, 60, 18);
  // Options.
  CheckBoxUseRecipient.setGeometry({10, 12, 390, 30});
  // The example below the pages.
  place(LabelExample, 6, 144, 200, 14);
  place(TextBoxPreview, 6, 159, 412, 44);
  TextBoxPreview.setMultiLine(true);
  TextBoxPreview.setLocked(true);
  place(CheckBoxRootPath, 6, 207, 260, 16);
  place(LabelWarning, 6, 227, 412, 26);
  LabelWarning.setVisible(false);  // shown with a warning only
  place(CommandButtonHelp, 266, 262, 72, 24);
  place(CommandButtonExit, 346, 262, 72, 24);
  CommandButtonExit.setCancel(true);

  // All eleven level boxes share this handler. SetComboBoxes refills the boxes and so fires Change
  // again, and the filling_ guard stops that recursion. Hiding ImageSave marks the owner as
  // changed.
  for (int i = 0; i < 11; ++i) {
    levels_[i]->Change.connect([this] {
      if (filling_) return;
      SetComboBoxes();
      if (!emailMode_ && owner_)
        if (Control* image = owner_->find("ImageSave")) image->setVisible(false);
    });
  }
  TextBoxFilenamePrefix.Change.connect([this] { TextChanged(TextBoxFilenamePrefix, false); });
  TextBoxSeperator.Change.connect([this] { TextChanged(TextBoxSeperator, true); });
  ComboBoxDateFormatSubDirectory.Change.connect(
      [this] { DateFormatChanged(ComboBoxDateFormatSubDirectory, true); });
  ComboBoxDateFormatFileName.Change.connect(
      [this] { DateFormatChanged(ComboBoxDateFormatFileName, false); });
  TextBoxStart.Change.connect([this] { StartChanged(); });
  // The digit count belongs to the file name, so the file page is remembered and the preview shows
  // the file part.
  ComboBoxDigits.Change.connect([this] {
    if (filling_) return;
    RememberPage(kPageFile);
    SetComboBoxes();
  });
  CheckBoxUseRecipient.Click.connect([this] {
    if (!filling_) SetComboBoxes();
  });
  CheckBoxRootPath.Click.connect([this] {
    if (!filling_) SetComboBoxes();
  });
  // Only the sub and file pages are remembered. Going to the main page keeps the last one, so
  // BuildPreview knows which part to show on a later page.
  MultiPage1.Change.connect([this] {
    if (filling_) return;
    const int page = MultiPage1.value();
    if (page == kPageSub || page == kPageFile) RememberPage(page);
    SetComboBoxes();
  });
  // The chosen base folder's index is stored at once, under a different key per mode; no selection
  // (-1) is stored as 0.
  ReceiveSwapOutComboBoxSaveFolder.Change.connect([this] {
    if (filling_) return;
    ctx_.settings.set(emailMode_ ? "SaveEmails" : "Settings",
                      emailMode_ ? "ReceiveSwapOutComboBoxSaveFolderListIndex"
                                 : "ReceiveSwapOutComboBoxSaveFolderListIndexSaveAttachments",
                      std::to_string(std::max(ReceiveSwapOutComboBoxSaveFolder.listIndex(), 0)));
    SetComboBoxes();
  });
  ReceiveSwapOutComboBoxSaveFolder.KeyDown.connect(
      [this](int& key, int) { BaseFolderKeyDown(key); });
  ReceiveSwapOutCommandButtonSaveFolderChoose.Click.connect([this] { ChooseFolder(); });
  // Escape (27) in any of these text boxes closes the form.
  for (Control* box :
       std::initializer_list<Control*>{&TextBoxFilenamePrefix, &TextBoxSeperator, &TextBoxStart}) {
    box->KeyDown.connect([this](int& key, int) {
      if (key == 27) unload();
    });
  }
  CommandButtonHelp.Click.connect([this] {
    ShowHelp(ctx_,
             emailMode_ ? "htm/saveemails.html#pathsettings" : "htm/receive.html#pathsettings");
  });
  CommandButtonExit.Click.connect([this] { unload(); });
}

void frmPathSettings::SetLanguage() {
  const bool german = ctx_.state.german();
  for (int i = 0; i < MultiPage1.pageCount(); ++i) {
    MultiPage1.page(i).caption = german ? kPages[i][1] : kPages[i][2];
    MultiPage1.page(i).accelerator = kAccelerators[i][german ? 0 : 1];
  }
  // The Options page is hidden in e-mail mode; pagesChanged makes the page control show the
  // changed captions and visibility.
  MultiPage1.page(4).visible = !emailMode_;
  MultiPage1.pagesChanged();
  if (emailMode_) {
    setCaption(ctx_.text("E-Mails speichern ", "Save Emails "));
  } else {
    setCaption(ctx_.text("Ablage einrichten für: ", "Set up filing for: ") + entry_ + " - " +
               rule_);
  }
  auto t = [&](const char* g, const char* e) { return std::string(ctx_.text(g, e)); };
  control("LabelDateFormatSubDirectory")
      .setCaption(
          t("Datumsformat für das Unterverzeichnis:", "Date format for the sub directory:"));
  ComboBoxDateFormatSubDirectory.setControlTipText(
      t("Datumsformat für das Unterverzeichnis", "Date format for the sub directory"));
  control("LabelDateFormatFileName")
      .setCaption(t("Datumsformat für den Dateinamen:", "Date format for the filename:"));
  ComboBoxDateFormatFileName.setControlTipText(
      t("Datumsformat für den Dateinamen", "Date format for the filename"));
  control("LabelSeperatorText").setCaption(t("Trennzeichen (*)", "Seperator (*)"));
  control("LabelSerNo").setCaption(t("Laufende Nummer", "Serial Number"));
  control("LabelDigits").setCaption(t("Anzahl Stellen", "Number of digits"));
  control("LabelStart").setCaption(t("Beginnen ab", "Start from"));
  CheckBoxUseRecipient.setCaption(
      t("Im Ordner \"Gesendete Objekte\" Empfängerangaben verwenden, anstatt Absenderangaben",
        "Use recipients data in the folder \"Sent Items\" instead of senders data"));
  LabelExample.setCaption(t("Ablagebeispiel:", "Filing example:"));
  CheckBoxRootPath.setCaption(t("Kompletten Pfad anzeigen", "Show complete path"));
  CommandButtonHelp.setCaption(t("Hilfe", "Help"));
  CommandButtonExit.setCaption(t("Schliessen", "Close"));
  ReceiveSwapOutCommandButtonSaveFolderChoose.setControlTipText(
      emailMode_ ? t("Ordner auswählen...", "Choose folder...")
                 : t("Ordner auswählen... (+STRG = Ordner verschieben)",
                     "Choose folder (+CTRL = Move folder)"));
}

// Refills all eleven level lists in the current language, folder elements for the first six and
// file elements for the rest.
void frmPathSettings::AddComboBoxes() {
  for (int i = 0; i < 11; ++i) {
    ComboBox& box = *levels_[i];
    box.clear();
    if (i < 6) {
      for (const Name& n : kFolderElements) box.addItem(ctx_.text(n.german, n.english));
    } else {
      for (const Name& n : kFileElements) box.addItem(ctx_.text(n.german, n.english));
    }
  }
}

// Loading runs with filling_ set so no handler writes settings or rebuilds the preview halfway.
// The single SetComboBoxes afterwards prunes the lists and draws the preview.
void frmPathSettings::UserForm_Initialize() {
  filling_ = true;
  SetLanguage();
  ComboBoxDigits.clear();
  for (int digits = 1; digits <= 6; ++digits) ComboBoxDigits.addItem(std::to_string(digits));
  AddComboBoxes();
  LoadValues();
  filling_ = false;
  SetComboBoxes();
}

void frmPathSettings::LoadValues() {
  const std::string section = SchemeSection();
  auto value = [&](const std::string& key) { return ctx_.settings.get(section, key); };
  // This is the page shown when the form last closed. An out-of-range or hidden page falls back to
  // 0, so a stored Options page opens on the main directory in e-mail mode.
  int page = std::atoi(ctx_.settings.get("Settings", "PathSettingsMultiPage").c_str());
  if (page < 0 || page >= MultiPage1.pageCount() || !MultiPage1.page(page).visible) page = 0;
  MultiPage1.setValue(page);

  // An empty folder list gets the user's folder as its only entry.
  std::vector<std::string> folders =
      settings::SplitList(ctx_.settings.get("Settings", "ReceiveSwapOutComboBoxSaveFolderList"));
  if (folders.empty()) {
    folders.push_back(
        settings::GetUserFolder(ctx_.platform.knownFolders, ctx_.state.language).path);
  }
  ReceiveSwapOutComboBoxSaveFolder.clear();
  for (const std::string& folder : folders) ReceiveSwapOutComboBoxSaveFolder.addItem(folder);
  int index = std::atoi(
      (emailMode_ ? ctx_.settings.get("SaveEmails", "ReceiveSwapOutComboBoxSaveFolderListIndex")
                  : ctx_.settings.get("Settings",
                                      "ReceiveSwapOutComboBoxSaveFolderListIndexSaveAttachments"))
          .c_str());
  if (index < 0 || index >= ReceiveSwapOutComboBoxSaveFolder.listCount()) index = 0;
  ReceiveSwapOutComboBoxSaveFolder.setListIndex(index);
  ReceiveSwapOutComboBoxSaveFolder.setControlTipText(ReceiveSwapOutComboBoxSaveFolder.text());

  CheckBoxRootPath.setValue(ctx_.settings.getBool("Settings", "CheckBoxRootPath"));

  for (int i = 0; i < 11; ++i) {
    const std::string key = "ComboBox" + std::to_string(i + 1);
    std::string element = value(key);
    // In rule mode, only when the key is missing, the first two levels default to profile name and
    // folder path. The English texts match through indexOf in either language and give indices 1
    // and 2.
    if (!emailMode_ && i < 2 && !ctx_.settings.find(section, key)) {
      element = i == 0 ? "Profile Name" : "Folderpath";
    }
    const int at = i < 6 ? GetListIndexByValue2(element) : GetListIndexByValue3(element);
    levels_[i]->setListIndex(at);
  }
  TextBoxFilenamePrefix.setText(value("TextBoxFilenamePrefix"));
  const std::string language = ctx_.state.german() ? "German" : "English";
  // Each date list holds seven items: the stored format (or the first fixed one) at index 0, then
  // the six fixed formats. "ComboBox<stem>" holds the selected index.
  for (auto [box, stem] : {std::pair{&ComboBoxDateFormatSubDirectory, "DateFormatSubDirectory"},
                           std::pair{&ComboBoxDateFormatFileName, "DateFormatFileName"}}) {
    std::string stored = value(std::string(stem) + language);
    box->clear();
    box->addItem(stored.empty() ? kDateFormats[0] : stored);
    for (const char* format : kDateFormats) box->addItem(format);
    int position = std::atoi(value(std::string("ComboBox") + stem).c_str());
    if (position < 0 || position >= box->listCount()) position = 0;
    box->setListIndex(position);
  }
  TextBoxSeperator.setText(value("TextBoxSeperator"));
  // Indices 0 to 5 stand for 1 to 6 digits. A missing key gives atoi 0, one digit; only values
  // outside 0 to 5 fall back to index 2, three digits.
  int digits = std::atoi(value("ComboBoxDigits").c_str());
  ComboBoxDigits.setListIndex(digits >= 0 && digits < 6 ? digits : 2);
  TextBoxStart.setText(value("TextBoxStart"));
  CheckBoxUseRecipient.setValue(ctx_.settings.getBool(section, "CheckBoxUseRecipient"));
}

// The two groups (levels 0–5 and 6–10) are walked top-down. Each list offers the empty element
// plus those not used above it. A repeated element is reset to empty, and every level after the
// first empty one is cleared and disabled. Example: Subject, Subject, Date gives Subject, empty
// (still enabled) and a disabled empty third level.
void frmPathSettings::SetComboBoxes() {
  // The caller's filling_ state is restored, not cleared, so a caller that set it keeps it.
  const bool wasFilling = filling_;
  filling_ = true;
  for (int group = 0; group < 2; ++group) {
    const int first = group == 0 ? 0 : 6, last = group == 0 ? 6 : 11;
    std::set<int> used;
    bool emptied = false;
    for (int i = first; i < last; ++i) {
      ComboBox& box = *levels_[i];
      int at = group == 0 ? GetListIndexByValue2(box.text()) : GetListIndexByValue3(box.text());
      if (emptied || used.count(at)) at = 0;
      box.clear();
      std::vector<int> shown;
      const int count = group == 0 ? kFolderElements.size() : kFileElements.size();
      for (int e = 0; e < count; ++e) {
        // Element 0 is always offered so any level can be cleared.
        if (e != 0 && used.count(e)) continue;
        const Name& n = group == 0 ? kFolderElements[e] : kFileElements[e];
        box.addItem(ctx_.text(n.german, n.english));
        shown.push_back(e);
      }
      // Removed elements shift the positions, so the index is looked up in shown. With {1, 3}
      // used, shown is 0, 2, 4, 5, 6, and element 4 sits at position 2.
      box.setListIndex(static_cast<int>(std::find(shown.begin(), shown.end(), at) - shown.begin()));
      box.setEnabled(!emptied);
      box.setControlTipText(box.text());
      if (at == 0) {
        emptied = true;
      } else {
        used.insert(at);
      }
    }
  }
  filling_ = wasFilling;
  BuildPreview();
}

std::string frmPathSettings::BaseFolder() const {
  return withSeparator(ReceiveSwapOutComboBoxSaveFolder.text());
}

// Uses the first item of the active explorer's selection when it is a mail. No application, no
// selection, another item type or any exception gives null, and the preview then uses sample
// values.
Ref<ol::OutlookItem> frmPathSettings::SelectedMail() const {
  try {
    if (!ctx_.application) return nullptr;
    Ref<ol::Explorer> explorer = ctx_.application->ActiveExplorer();
    if (!explorer) return nullptr;
    Ref<ol::Selection> selection = explorer->Selection();
    if (!selection || selection->Count() < 1) return nullptr;
    Ref<ol::OutlookItem> item = selection->Item(1);
    if (!std::dynamic_pointer_cast<ol::MailItem>(item)) return nullptr;
    return item;
  } catch (const std::exception&) {
    return nullptr;
  }
}

// The example values of the elements when no mail is selected.
bool frmPathSettings::GetBoxValue(const std::string& element, std::string& preview, bool fileName) {
  const std::string lead = fileName ? "" : "/";
  std::string value;
  if (element.empty()) return false;
  // File parts are matched through the folder list because the texts are shared: the file element
  // "Betreff" (file index 2) gives folder index 3, the subject. Indices 1 and 2 apply to folders
  // only, so a file part falls through to the serial-number test.
  const int folderIndex = GetListIndexByValue2(element);
  if (!fileName && folderIndex == 1) {
    value = "Outlook";
  } else if (!fileName && folderIndex == 2) {
    value = ctx_.text("Persönliche Ordner/Posteingang", "Personal Folder/Inbox");
  } else if (folderIndex == 3) {
    value = ctx_.text("Ihre Rechnung Nr. 239884", "Your billing no. 239884");
  } else if (folderIndex == 4) {
    value = "Tomas Reller";
  } else if (folderIndex == 5) {
    value = "tomas.reller@example.com";
  } else if (folderIndex == 6) {
    // The format is read from the preview section, which BuildPreview writes just before, so an
    // unsaved edit shows at once.
    const std::string key =
        std::string(fileName ? "DateFormatFileName" : "DateFormatSubDirectory") +
        (ctx_.state.german() ? "German" : "English");
    std::string format = ctx_.settings.get(kPathSettingsPreviewSection, key);
    value = FormatSchemeDate(std::time(nullptr), format.empty() ? kDateFormats[0] : format);
  } else if (fileName && GetListIndexByValue3(element) == 1) {
    value = GetRunningNumber(ctx_, "", kPathSettingsPreviewSection);
  } else {
    return false;
  }
  preview += lead + value;
  return true;
}

void frmPathSettings::BuildPreview() {
  // The current values go to the preview section first, so GetOutlookPath, GetOutlookFileName and
  // GetBoxValue see the unsaved scheme.
  WriteScheme(kPathSettingsPreviewSection);
  const int page = MultiPage1.value();
  // The remembered sub/file page, as distinct from the page shown when the form closed
  // (Settings/PathSettingsMultiPage).
  const int remembered = std::atoi(ctx_.settings.get("General", "PathSettingsMultiPage1").c_str());
  const bool full = CheckBoxRootPath.value();
  const std::string base = BaseFolder();
  const std::string separator = ctx_.settings.get(kPathSettingsPreviewSection, "TextBoxSeperator");
  const Ref<ol::OutlookItem> mail = SelectedMail();
  std::string preview;
  // The base folder, without its trailing "/", appears in full mode or on the main page.
  if (full || page == kPageMain) preview = base.empty() ? "" : base.substr(0, base.size() - 1);
  // Sub levels appear in full mode, or when the sub page was the last one remembered and the main
  // page is not showing.
  if (full || (remembered == kPageSub && page != kPageMain)) {
    if (mail) {
      // The levels exactly as the processing run builds them below the base folder.
      std::string sub = GetOutlookPath(ctx_, mail, base, "", kPathSettingsPreviewSection);
      if (!sub.empty()) preview += "/" + sub.substr(0, sub.size() - 1);
    } else {
      for (int i = 0; i < 6; ++i) {
        if (!GetBoxValue(levels_[i]->text(), preview, false)) break;
      }
    }
  }
  if (full || (remembered == kPageFile && page != kPageMain)) {
    // In full mode a "/" separates the folders from the file name.
    if (full) preview += "/";
    if (mail) {
      bool numberUsed = false;
      preview += GetOutlookFileName(ctx_, mail, "", numberUsed, "", kPathSettingsPreviewSection);
    } else {
      preview += ctx_.settings.get(kPathSettingsPreviewSection, "TextBoxFilenamePrefix");
      // Each file part is followed by the separator, as the "*" labels show.
      for (int i = 6; i < 11; ++i) {
        if (!GetBoxValue(levels_[i]->text(), preview, true)) break;
        preview += separator;
      }
    }
  }
  // Without the full path, the preview on the sub or file page is stored as that part's length for
  // the length estimate.
  if (!full) {
    if (page == kPageSub)
      ctx_.settings.set(PathLenSection(), "PathLenSubDirectory",
                        std::to_string(Utf8Length(preview)));
    if (page == kPageFile)
      ctx_.settings.set(PathLenSection(), "PathLenFileName", std::to_string(Utf8Length(preview)));
  }
  // The sample extension is added after the lengths are stored, so it is not counted in them.
  if (full || remembered == kPageFile) {
    preview += emailMode_ ? ctx_.text("Rechnung.msg", "Billing.msg")
                          : ctx_.text("Rechnung.pdf", "Billing.pdf");
  }
  TextBoxPreview.setText(preview);
  long length = 0;
  // The full path is measured directly. Otherwise the base folder plus the stored part lengths are
  // summed, so parts measured on earlier visits still count. For example, 120 + 50 + 40 = 210
  // exceeds 200 and warns, leaving a margin below 255.
  if (full) {
    length = static_cast<long>(Utf8Length(preview));
  } else {
    length = static_cast<long>(Utf8Length(ReceiveSwapOutComboBoxSaveFolder.text())) +
             std::atol(ctx_.settings.get(PathLenSection(), "PathLenSubDirectory").c_str()) +
             std::atol(ctx_.settings.get(PathLenSection(), "PathLenFileName").c_str());
  }
  if (length > 200) {
    Warn("Der Pfad könnte länger als 255 Zeichen werden (=Maximum).",
         "May be the path could be longer than 255 characters (=maximum).");
  } else if (LabelWarning.caption() ==
             ctx_.text("Der Pfad könnte länger als 255 Zeichen werden (=Maximum).",
                       "May be the path could be longer than 255 characters (=maximum).")) {
    LabelWarning.setVisible(false);
  }
}

void frmPathSettings::Warn(const char* german, const char* english) {
  LabelWarning.setCaption(ctx_.text(german, english));
  LabelWarning.setVisible(true);
}

void frmPathSettings::RememberPage(int page) {
  ctx_.settings.set("General", "PathSettingsMultiPage1", std::to_string(page));
}

// An invalid part is put back as the trimmed text with underscores removed. Setting the text fires
// Change again, and filling_ makes that call return at once.
void frmPathSettings::TextChanged(TextBox& box, bool remember) {
  if (filling_) return;
  std::string text = trimBlanks(box.text());
  if (InvalidNamePart(text, true)) {
    Warn(kFileWarning[0], kFileWarning[1]);
    filling_ = true;  // the cleaned text keeps the warning shown
    box.setText(withoutUnderscores(text));
    filling_ = false;
    moveFocus(box);
    SetComboBoxes();
    return;
  }
  LabelWarning.setVisible(false);
  // Only the separator box passes true, because the separator belongs to the file-name page.
  if (remember) RememberPage(kPageFile);
  SetComboBoxes();
  if (!emailMode_ && owner_)
    if (Control* image = owner_->find("ImageSave")) image->setVisible(false);
}

// A sub-directory format gets the path wording of the warning and a file-name format the file
// wording. An invalid entry leaves the preview as it was.
void frmPathSettings::DateFormatChanged(ComboBox& box, bool folder) {
  if (filling_) return;
  std::string text = trimBlanks(box.text());
  if (InvalidNamePart(text, true)) {
    if (folder) {
      Warn(kPathWarning[0], kPathWarning[1]);
    } else {
      Warn(kFileWarning[0], kFileWarning[1]);
    }
    box.setText(text);
    return;
  }
  SetComboBoxes();
}

void frmPathSettings::StartChanged() {
  if (filling_) return;
  const std::string text = TextBoxStart.text();
  // Drops the last character, taken as the one just typed: "12a" becomes "12". The setText fires
  // Change again, which checks the shorter text.
  if (!IsNumber(text)) {
    Warn("Bitte geben Sie nur ganze Zahlen ein.", "Please enter only whole numbers.");
    TextBoxStart.setText(text.substr(0, text.size() - 1));
    return;
  }
  RememberPage(kPageFile);
  SetComboBoxes();
}

// 27 is Escape. Delete is set to 0 so the combo box does not act on it, and it removes the shown
// folder from the list unless it is the last entry.
void frmPathSettings::BaseFolderKeyDown(int& key) {
  if (key == 27) {
    unload();
    return;
  }
  if (key != 46) return;  // Delete
  key = 0;
  if (ReceiveSwapOutComboBoxSaveFolder.listCount() <= 1) {
    MsgBox(ctx_,
           ctx_.text("Der letzte Eintrag kann nicht entfernt werden.",
                     "It is not possible to delete the last entry."),
           vbCritical);
    return;
  }
  filling_ = true;
  UpdateComboBoxSaveFolder(ctx_, ReceiveSwapOutComboBoxSaveFolder,
                           ReceiveSwapOutComboBoxSaveFolder.text(), "Remove");
  filling_ = false;
  SetComboBoxes();
}

void frmPathSettings::ChooseFolder() {
  // In rule mode, Ctrl with the button opens the move-folder dialog instead of the picker.
  if (!emailMode_ && GetCtrlKey(ctx_)) {
    ShowFrmMoveFolder(ctx_);
    return;
  }
  // This prompt was only ever written in German.
  const std::string chosen =
      BrowseForWritableFolder(ctx_, "Bitte wählen Sie einen Ordner aus:", BaseFolder());
  if (chosen.empty()) return;
  // filling_ keeps the base-folder Change handler quiet while the list is updated. The following
  // SetComboBoxes redraws the preview with the new folder.
  filling_ = true;
  UpdateComboBoxSaveFolder(ctx_, ReceiveSwapOutComboBoxSaveFolder, withSeparator(chosen), "Add");
  filling_ = false;
  SetComboBoxes();
}

// Writes the whole scheme to a section. Date format texts go under a language-specific key, and
// list indices are stored as at least 0.
void frmPathSettings::WriteScheme(const std::string& section) {
  auto& s = ctx_.settings;
  for (int i = 0; i < 11; ++i)
    s.set(section, "ComboBox" + std::to_string(i + 1), levels_[i]->text());
  s.set(section, "TextBoxFilenamePrefix", TextBoxFilenamePrefix.text());
  const std::string language = ctx_.state.german() ? "German" : "English";
  s.set(section, "ComboBoxDateFormatSubDirectory",
        std::to_string(std::max(ComboBoxDateFormatSubDirectory.listIndex(), 0)));
  s.set(section, "ComboBoxDateFormatFileName",
        std::to_string(std::max(ComboBoxDateFormatFileName.listIndex(), 0)));
  s.set(section, "DateFormatSubDirectory" + language, ComboBoxDateFormatSubDirectory.text());
  s.set(section, "DateFormatFileName" + language, ComboBoxDateFormatFileName.text());
  s.set(section, "TextBoxSeperator", TextBoxSeperator.text());
  s.set(section, "ComboBoxDigits", std::to_string(std::max(ComboBoxDigits.listIndex(), 0)));
  s.set(section, "TextBoxStart", TextBoxStart.text());
  s.setBool(section, "CheckBoxUseRecipient", CheckBoxUseRecipient.value());
}

// Empty fields get defaults first. setListIndex(1) picks the first fixed date format, because
// index 0 holds the stored one.
void frmPathSettings::ExitPathSettingForm() {
  filling_ = true;
  if (TextBoxStart.text().empty()) TextBoxStart.setText("1");
  if (ComboBoxDateFormatSubDirectory.text().empty()) ComboBoxDateFormatSubDirectory.setListIndex(1);
  if (ComboBoxDateFormatFileName.text().empty()) ComboBoxDateFormatFileName.setListIndex(1);
  // In rule mode with no rule selected, nothing is written; either way the preview section is
  // removed.
  if (emailMode_ || !rule_.empty()) WriteScheme(SchemeSection());
  ctx_.settings.removeSection(kPathSettingsPreviewSection);
  if (owner_ && owner_->loaded()) {
    // In e-mail mode the owner gets the whole folder list with its selection and tip; in rule mode
    // it gets only the base folder.
    if (emailMode_) {
      if (auto* box = dynamic_cast<ComboBox*>(owner_->find("ComboBoxSaveFolder"))) {
        box->clear();
        for (int row = 0; row < ReceiveSwapOutComboBoxSaveFolder.listCount(); ++row)
          box->addItem(ReceiveSwapOutComboBoxSaveFolder.list(row));
        box->setListIndex(ReceiveSwapOutComboBoxSaveFolder.listIndex());
        box->setControlTipText(ReceiveSwapOutComboBoxSaveFolder.controlTipText());
      }
    } else if (auto* folder =
                   dynamic_cast<TextBox*>(owner_->find("ReceiveSwapOutTextBoxSaveFolder"))) {
      folder->setText(BaseFolder());
      folder->setControlTipText(BaseFolder());
    }
  }
  // The full-path choice and the current page are kept for LoadValues on the next open.
  ctx_.settings.setBool("Settings", "CheckBoxRootPath", CheckBoxRootPath.value());
  ctx_.settings.set("Settings", "PathSettingsMultiPage", std::to_string(MultiPage1.value()));
}

// Closing by the window's own close also saves the scheme.
void frmPathSettings::UserForm_QueryClose(bool&, int) {
  ExitPathSettingForm();
}

// An open form is only shown again, keeping its mode. A new form gets its mode through
// General/SaveEmails before construction and is owned by ctx.modelessForms under its name.
void ShowPathSettingsForm(AddinContext& ctx, bool emailMode, Form* owner) {
  if (Form* open = ctx.forms.find("frmPathSettings")) {
    open->show(ShowMode::Modeless);
    return;
  }
  ctx.settings.setBool("General", "SaveEmails", emailMode);
  auto form = std::make_unique<frmPathSettings>(ctx, owner);
  Form* shown = form.get();
  ctx.modelessForms["frmPathSettings"] = std::move(form);
  shown->show(ShowMode::Modeless);
}

}  // namespace qb
