/*
 * Shows the save-e-mails choices on a dialog page and writes each change straight into the
 * settings. The constructor adds the controls to the form and connects their events. Fill loads
 * every control from the settings, and each handler stores only when Storing() allows. The folder
 * box shows the list kept under "Settings"; its selection is kept under "SaveEmails". Typed
 * letters run a type-ahead search whose text is kept in the "LastSearch" setting between key
 * presses. Leaving the box or choosing a folder resets that search.
 */
#include "export/SaveEmailsPage.h"

#include <algorithm>

#include "commands/CommandFunctions.h"
#include "dialogs/Pickers.h"
#include "engine/Utf8Text.h"
#include "export/SaveEmails.h"
#include "host/Messages.h"
#include "settings/ListText.h"
#include "settings/WellKnownFolders.h"

namespace qb {
namespace {

using namespace forms;

// Windows virtual key codes, as delivered by the KeyDown signal.
constexpr int kKeyBackspace = 8;
constexpr int kKeyEscape = 27;
constexpr int kKeySpace = 32;
constexpr int kKeyDelete = 46;

// An empty text stays empty rather than becoming "/".
std::string withSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// The character a key stands for in the type-ahead search; 0 for keys that type none.
char typedCharacter(int key) {
  // Letter keys arrive as the uppercase codes 65–90 and are lowered to match AsciiLower in Search.
  // For example, key 68 types 'd'. Number-pad and punctuation keys type nothing.
  if (key == kKeySpace || (key >= '0' && key <= '9')) return static_cast<char>(key);
  if (key >= 'A' && key <= 'Z') return static_cast<char>(key - 'A' + 'a');
  return 0;
}

}  // namespace

SaveEmailsPage::SaveEmailsPage(AddinContext& ctx, Form& form, const std::string& page)
    : ctx_(ctx),
      form_(form),
      LabelEmails(form.add<Label>("LabelEmails", page)),
      LabelInput(form.add<Label>("LabelInput", page)),
      ComboBoxSaveFolder(form.add<ComboBox>("ComboBoxSaveFolder", page)),
      CommandButtonChooseFolder(form.add<CommandButton>("CommandButtonChooseFolder", page)),
      ImageFound(form.add<Image>("ImageFound", page)),
      ImageNotFound(form.add<Image>("ImageNotFound", page)),
      FrameSaveMode(form.add<Frame>("FrameSaveMode", page)),
      OptionButtonCopyTo(form.add<OptionButton>("OptionButtonCopyTo", "FrameSaveMode")),
      OptionButtonMoveTo(form.add<OptionButton>("OptionButtonMoveTo", "FrameSaveMode")),
      LabelExistingFiles(form.add<Label>("LabelExistingFiles", page)),
      ReceiveSwapOutComboBoxExistingFiles(
          form.add<ComboBox>("ReceiveSwapOutComboBoxExistingFiles", page)),
      FrameFormat(form.add<Frame>("FrameFormat", page)),
      OptionButtonMsgFormat(form.add<OptionButton>("OptionButtonMsgFormat", "FrameFormat")),
      OptionButtonTxtFormat(form.add<OptionButton>("OptionButtonTxtFormat", "FrameFormat")),
      OptionButtonOriginalFormat(
          form.add<OptionButton>("OptionButtonOriginalFormat", "FrameFormat")) {
  // A drop-down list accepts only its entries, so the stored value is always a list index.
  ReceiveSwapOutComboBoxExistingFiles.setStyle(ComboStyle::DropDownList);
  LabelInput.setVisible(false);
  ImageFound.setVisible(false);
  ImageNotFound.setVisible(false);

  // Each folder change refreshes the tooltip and stores the folder. Leaving the box drops the
  // search state.
  ComboBoxSaveFolder.Change.connect([this] { StoreFolder(); });
  ComboBoxSaveFolder.KeyDown.connect([this](int& key, int) { ComboBoxSaveFolder_KeyDown(key); });
  ComboBoxSaveFolder.Exit.connect([this](bool&) { ResetSearch(); });
  CommandButtonChooseFolder.Click.connect([this] { ChooseFolder(); });
  const std::pair<OptionButton*, const char*> modes[] = {{&OptionButtonCopyTo, "copy"},
                                                         {&OptionButtonMoveTo, "move"}};
  for (const auto& [button, mode] : modes) {
    // Each option button stores its own mode string, and Fill reads the same strings back.
    button->Click.connect([this, mode = mode] {
      if (Storing()) ctx_.settings.set("SaveEmails", "Mode", mode);
    });
  }
  // The stored codes are "1" for the complete message, "0" for plain text and "2" for the body
  // only. Fill maps any other value to the message button.
  const std::pair<OptionButton*, const char*> formats[] = {{&OptionButtonMsgFormat, "1"},
                                                           {&OptionButtonTxtFormat, "0"},
                                                           {&OptionButtonOriginalFormat, "2"}};
  for (const auto& [button, format] : formats) {
    button->Click.connect([this, format = format] {
      if (Storing()) ctx_.settings.set("SaveEmails", "Format", format);
    });
  }
  ReceiveSwapOutComboBoxExistingFiles.Change.connect([this] {
    // listIndex is -1 while nothing is selected; that is never stored. The index stored follows
    // the entry order in FillCaptions: 0 Number, 1 Skip, 2 Replace, 3 Ask user.
    if (Storing() && ReceiveSwapOutComboBoxExistingFiles.listIndex() >= 0) {
      ctx_.settings.set("SaveEmails", "ReceiveSwapOutComboBoxExistingFiles",
                        std::to_string(ReceiveSwapOutComboBoxExistingFiles.listIndex()));
    }
  });
}

// Stores only when this page's choices are kept and the dialog is not loading. Setters in Fill can
// raise Change and Click, and their handlers pass through this check.
bool SaveEmailsPage::Storing() const {
  return storeChoices_ && !ctx_.state.loading;
}

void SaveEmailsPage::Fill() {
  // Captions come first because FillCaptions also fills the existing-files list. The policy index
  // below is checked against that list's count.
  FillCaptions();
  FillFolders();
  // Any value other than "move" selects copy.
  const bool move = ctx_.settings.get("SaveEmails", "Mode") == "move";
  (move ? OptionButtonMoveTo : OptionButtonCopyTo).setValue(true);
  const std::string format = ctx_.settings.get("SaveEmails", "Format");
  (format == "0"   ? OptionButtonTxtFormat
   : format == "2" ? OptionButtonOriginalFormat
                   : OptionButtonMsgFormat)
      .setValue(true);
  int policy =
      std::atoi(ctx_.settings.get("SaveEmails", "ReceiveSwapOutComboBoxExistingFiles").c_str());
  // atoi gives 0 for text that is not a number. Together with the range check, any unusable
  // setting falls back to numbering.
  if (policy < 0 || policy >= ReceiveSwapOutComboBoxExistingFiles.listCount()) policy = 0;
  ReceiveSwapOutComboBoxExistingFiles.setListIndex(policy);
  ResetSearch();
}

void SaveEmailsPage::FillCaptions() {
  const bool de = ctx_.state.german();
  LabelEmails.setCaption(ctx_.text("E-Mails speichern in:", "Save emails to:"));
  CommandButtonChooseFolder.setControlTipText(
      ctx_.text("Ordner auswählen (+SHIFT=Ablage einrichten...; +STRG=im Explorer öffnen)",
                "Choose folder (+SHIFT=Setup filing...; +STRG=open in explorer)"));
  FrameSaveMode.setCaption(ctx_.text("Speichermodus", "Save Mode"));
  OptionButtonCopyTo.setCaption(ctx_.text("E-Mails kopieren", "Copy emails"));
  OptionButtonMoveTo.setCaption(ctx_.text("E-Mails verschieben", "Move emails"));
  LabelExistingFiles.setCaption(ctx_.text("Vorhandene E-Mails:", "Existing emails:"));
  // The list is cleared first so that filling again does not add the four entries twice.
  ReceiveSwapOutComboBoxExistingFiles.clear();
  static const char* const kGerman[] = {"Nummerieren (z. B. \"Datei (1).msg\", \"Datei (2).msg\")",
                                        "Überspringen", "Ersetzen", "Benutzer fragen"};
  static const char* const kEnglish[] = {"Number (e. g. \"File (1).msg\", \"File (2).msg\")",
                                         "Skip", "Replace", "Ask user"};
  for (const char* entry : de ? kGerman : kEnglish) {
    ReceiveSwapOutComboBoxExistingFiles.addItem(entry);
  }
  FrameFormat.setCaption(ctx_.text("Format", "Format"));
  OptionButtonMsgFormat.setCaption(
      ctx_.text("Original (E-Mail inkl. Anlagen)", "Original (email incl. attachments)"));
  OptionButtonTxtFormat.setCaption(
      ctx_.text("Nur Text (E-Mail ohne Anlagen)", "Plain text (email without attachments)"));
  OptionButtonOriginalFormat.setCaption(
      ctx_.text("Nachricht (Text/HTML/RTF ohne Anlagen)", "Body (Text/HTML/RTF without attachm.)"));
}

std::vector<std::string> SaveEmailsPage::FolderList() {
  std::vector<std::string> list =
      settings::SplitList(ctx_.settings.get("Settings", "ReceiveSwapOutComboBoxSaveFolderList"));
  // The list is never empty: without a stored list, the user's known folder is its only entry.
  // DeleteEntry relies on this.
  if (list.empty())
    list.push_back(settings::GetUserFolder(ctx_.platform.knownFolders, ctx_.state.language).path);
  return list;
}

void SaveEmailsPage::StoreFolderList(const std::vector<std::string>& list) {
  ctx_.settings.set("Settings", "ReceiveSwapOutComboBoxSaveFolderList", settings::JoinList(list));
}

void SaveEmailsPage::FillFolders() {
  const std::vector<std::string> list = FolderList();
  ComboBoxSaveFolder.clear();
  for (const std::string& folder : list) ComboBoxSaveFolder.addItem(folder);
  int index = std::atoi(
      ctx_.settings.get("SaveEmails", "ReceiveSwapOutComboBoxSaveFolderListIndex").c_str());
  // A stored index outside the list, such as one left behind after entries were deleted, selects
  // the first entry.
  if (index < 0 || index >= ComboBoxSaveFolder.listCount()) index = 0;
  ComboBoxSaveFolder.setListIndex(index);
  // The tooltip shows the full path, which may be wider than the box.
  ComboBoxSaveFolder.setControlTipText(ComboBoxSaveFolder.text());
}

std::string SaveEmailsPage::Folder() const {
  return withSeparator(ComboBoxSaveFolder.text());
}

void SaveEmailsPage::StoreFolder() {
  ComboBoxSaveFolder.setControlTipText(ComboBoxSaveFolder.text());
  // The tooltip follows every change, but an empty text is never stored.
  if (!Storing() || ComboBoxSaveFolder.text().empty()) return;
  ctx_.settings.set("SaveEmails", "ComboBoxSaveFolder", ComboBoxSaveFolder.text());
  // Typed text that is not a list entry has listIndex -1, and index 0 is stored for it.
  ctx_.settings.set("SaveEmails", "ReceiveSwapOutComboBoxSaveFolderListIndex",
                    std::to_string(std::max(ComboBoxSaveFolder.listIndex(), 0)));
}

void SaveEmailsPage::ResetSearch() {
  LabelInput.setVisible(false);
  LabelEmails.setVisible(true);
  ImageFound.setVisible(false);
  ImageNotFound.setVisible(false);
  // Emptying "LastSearch" makes the next typed key start a new search.
  ctx_.settings.set("SaveEmails", "LastSearch", "");
}

void SaveEmailsPage::Search(const std::string& text) {
  ctx_.settings.set("SaveEmails", "LastSearch", text);
  LabelInput.setCaption(text + " ");
  LabelInput.setVisible(true);
  LabelEmails.setVisible(false);
  int match = -1;
  int matches = 0;
  for (int row = 0; row < ComboBoxSaveFolder.listCount(); ++row) {
    // Matching is a case-insensitive substring test, since the typed text is already lowercase. An
    // empty text matches every row.
    if (AsciiLower(ComboBoxSaveFolder.list(row)).find(text) != std::string::npos) {
      match = row;
      ++matches;
    }
  }
  // A row is selected only when exactly one entry matches. For example, "do" against "C:/Docs/"
  // and "D:/Downloads/" gives two matches: nothing is selected and the not-found image shows.
  const bool found = matches == 1;
  if (found) ComboBoxSaveFolder.setListIndex(match);
  ImageFound.setVisible(found);
  ImageNotFound.setVisible(!found);
}

void SaveEmailsPage::ComboBoxSaveFolder_KeyDown(int& key) {
  std::string search = ctx_.settings.get("SaveEmails", "LastSearch");
  // Escape closes the whole dialog, and Delete removes the selected folder entry.
  if (key == kKeyEscape) {
    form_.unload();
  } else if (key == kKeyDelete) {
    DeleteEntry();
  } else if (key == kKeyBackspace) {
    // Backspace on an empty search searches for "", which finds a row only if the list has exactly
    // one entry.
    if (!search.empty()) search.pop_back();
    Search(search);
  } else if (char c = typedCharacter(key)) {
    Search(search + c);
  } else {
    return;
  }
  // Keys handled here are swallowed so the box does not process them too. Every other key reaches
  // the box unchanged.
  key = 0;
}

void SaveEmailsPage::DeleteEntry() {
  std::vector<std::string> list = FolderList();
  const int index = ComboBoxSaveFolder.listIndex();
  // The box index is used on the stored list, so both must list the folders in the same order.
  // ChooseFolder keeps them in step by appending to both.
  if (index < 0 || index >= static_cast<int>(list.size())) return;
  if (list.size() == 1) {
    MsgBox(ctx_,
           ctx_.text("Der letzte Eintrag kann nicht gelöscht werden.",
                     "It is not possible to delete the last entry."),
           vbCritical);
    return;
  }
  list.erase(list.begin() + index);
  StoreFolderList(list);
  ComboBoxSaveFolder.removeItem(index);
  // After deleting the last row, the new last row is selected; otherwise the row that moved up
  // into the deleted slot is selected.
  ComboBoxSaveFolder.setListIndex(std::min(index, ComboBoxSaveFolder.listCount() - 1));
}

void SaveEmailsPage::ChooseFolder() {
  ResetSearch();
  // Ctrl opens the folder in the shell, and errors from the shell are shown rather than passed on.
  if (GetCtrlKey(ctx_)) {
    try {
      ctx_.platform.shell.open(ComboBoxSaveFolder.text());
    } catch (const std::exception& error) {
      MsgBox(ctx_, error.what(), vbCritical);
    }
    return;
  }
  if (GetShiftKey(ctx_)) {
    // The filing scheme of saved e-mails; its editor hands the chosen base folder back here.
    ctx_.settings.setBool("General", "SaveEmails", true);
    // The command may be absent, in which case Shift only sets the flag.
    if (ctx_.commands.ShowPathSettingsForEmails)
      ctx_.commands.ShowPathSettingsForEmails(ctx_, &form_);
    return;
  }
  // This prompt was only ever written in German.
  std::string chosen = BrowseForWritableFolder(
      ctx_, "Bitte wählen Sie einen Ordner zum Speichern der E-Mails aus:", Folder());
  if (chosen.empty()) return;
  // The separator is added before comparing, so "C:/x" finds an entry stored as "C:/x/". Entries
  // added here carry the separator.
  chosen = withSeparator(chosen);
  std::vector<std::string> list = FolderList();
  auto at = std::find(list.begin(), list.end(), chosen);
  // A new folder is appended to both the stored list and the box, so their indices stay equal.
  if (at == list.end()) {
    list.push_back(chosen);
    StoreFolderList(list);
    ComboBoxSaveFolder.addItem(chosen);
    at = list.end() - 1;
  }
  ComboBoxSaveFolder.setListIndex(static_cast<int>(at - list.begin()));
  // StoreFolder is called directly in case the selection raised no Change, for example when the
  // chosen folder was already selected.
  StoreFolder();
}

}  // namespace qb
