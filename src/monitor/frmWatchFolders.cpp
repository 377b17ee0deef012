/*
 * Edits the list of watched mail folders, the sent-items option and the processing delay, working
 * on the in-memory list folders_ that the list box mirrors. UserForm_Initialize loads the stored
 * options while the loading flag is set, so control events during filling count as no change.
 * Whether something waits to be saved is kept in the visibility of ImageSave: hidden means
 * changed. Save writes each option separately and, unless the expert dialog is open, restarts the
 * folder watchers from the saved list; closing with changes asks whether to save first.
 */
#include "monitor/frmWatchFolders.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <optional>

#include "commands/CommandFunctions.h"
#include "dialogs/Pickers.h"
#include "engine/Utf8Text.h"
#include "forms/MessageBox.h"
#include "host/IgnoringErrors.h"
#include "host/Messages.h"
#include "monitor/FolderWatchers.h"

namespace qb {

namespace {

using namespace forms;

// Splits at every ';' and keeps empty parts: "a;;b" gives {"a", "", "b"} and "a;" gives {"a", ""},
// because start reaches text.size() once more after the last separator; only an empty text gives
// no part at all.
std::vector<std::string> splitList(const std::string& text) {
  std::vector<std::string> parts;
  if (text.empty()) return parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Joins the parts with ';' between them, the form splitList reads back: {"a", "b"} gives "a;b".
std::string joinList(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : ";") + part;
  return text;
}

// A folder named like the default Sent Items folder: the first five characters agree.
bool IsSentMailFolder(AddinContext& ctx, const Ref<ol::Folder>& folder) {
  // A null folder, and any failure while looking up the default Sent Items folder, give false.
  try {
    Ref<ol::Folder> sent = ctx.application->Session()->GetDefaultFolder(ol::olFolderSentMail);
    return folder && SameFirstCharacters(folder->Name(), sent->Name(), 5);
  } catch (const std::exception&) {
    return false;
  }
}

bool HoldsMails(const Ref<ol::Folder>& folder) {
  // Compared in upper case and as a substring, so a folder whose default message class is, say,
  // IPM.Note.Custom counts as holding mails too.
  std::string cls = folder->DefaultMessageClass();
  std::transform(cls.begin(), cls.end(), cls.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return cls.find("IPM.NOTE") != std::string::npos;
}

// The folder of a path as WatchFolders names it, without creating a missing level.
Ref<ol::Folder> ExistingFolder(AddinContext& ctx, const std::string& path) {
  // A leading pair of backslashes is dropped, then each backslash-separated name is looked up one
  // level deeper, empty names between doubled separators being skipped. For \\Mailbox\Inbox the
  // walk finds Mailbox among the top folders, then Inbox below it. A missing level gives null, and
  // a path with no name at all leaves folder null as well.
  std::string rest = path.rfind("\\\\", 0) == 0 ? path.substr(2) : path;
  Ref<ol::Folders> level = ctx.application->Session()->Folders();
  Ref<ol::Folder> folder;
  std::size_t start = 0;
  while (level && start <= rest.size()) {
    std::size_t sep = std::min(rest.find('\\', start), rest.size());
    if (sep > start) {
      folder = level->Item(rest.substr(start, sep - start));
      if (!folder) return nullptr;
      level = folder->Folders();
    }
    start = sep + 1;
  }
  return folder;
}

}  // namespace

frmWatchFolders::frmWatchFolders(AddinContext& ctx)
    : forms::Form(ctx.forms, "frmWatchFolders"),
      ctx_(ctx),
      LabelFolders(add<Label>("LabelFolders")),
      ListBoxFolders(add<ListBox>("ListBoxFolders")),
      CheckBoxDeleteSentAttachments(add<CheckBox>("CheckBoxDeleteSentAttachments")),
      CheckBoxDelayProcess(add<CheckBox>("CheckBoxDelayProcess")),
      TextBoxDelay(add<TextBox>("TextBoxDelay")),
      SpinButtonDelay(add<SpinButton>("SpinButtonDelay")),
      LabelDelay(add<Label>("LabelDelay")),
      CommandButtonAddEntry(add<CommandButton>("CommandButtonAddEntry")),
      CommandButtonDeleteEntry(add<CommandButton>("CommandButtonDeleteEntry")),
      CommandButtonSave(add<CommandButton>("CommandButtonSave")),
      CommandButtonExit(add<CommandButton>("CommandButtonExit")),
      CommandButtonHelp(add<CommandButton>("CommandButtonHelp")),
      ImageDeleteEntry(add<Image>("ImageDeleteEntry")),
      ImageSave(add<Image>("ImageSave")) {
  // The spin button only reports its steps; the text box holds the value.
  SpinButtonDelay.setRange(-1000, 1000);
  CheckBoxDelayProcess.Click.connect([this] { CheckBoxDelayProcess_Click(); });
  CheckBoxDeleteSentAttachments.Click.connect([this] { CheckBoxDeleteSentAttachments_Click(); });
  SpinButtonDelay.SpinUp.connect([this] { SpinButtonDelay_SpinUp(); });
  SpinButtonDelay.SpinDown.connect([this] { SpinButtonDelay_SpinDown(); });
  CommandButtonAddEntry.Click.connect([this] { CommandButtonAddEntry_Click(); });
  CommandButtonDeleteEntry.Click.connect([this] { CommandButtonDeleteEntry_Click(); });
  CommandButtonSave.Click.connect([this] { CommandButtonSave_Click(); });
  CommandButtonExit.Click.connect([this] { unload(); });
  CommandButtonHelp.Click.connect([this] { ShowHelp(ctx_, "frmWatchFolders"); });
  CommandButtonExit.setCancel(true);
  Arrange();
}

// Where the controls sit (in points): the delay's check box, text box, spin button and unit on
// one line, the buttons in a row below.
void frmWatchFolders::Arrange() {
  // gap spreads the five buttons over the list's width: (318 - 5 * 60) / 4 = 4.5, so they start at
  // 6, 70.5, 135, 199.5 and 264, and the last ends at 324, the list's right edge.
  constexpr double left = 6, width = 318, button = 60, gap = (width - 5 * button) / 4;
  LabelFolders.setGeometry({left, 6, width, 12});
  ListBoxFolders.setGeometry({left, 20, width, 110});
  CheckBoxDeleteSentAttachments.setGeometry({left, 136, width, 16});
  CheckBoxDelayProcess.setGeometry({left, 159, 126, 16});
  TextBoxDelay.setGeometry({left + 130, 158, 32, 18});
  SpinButtonDelay.setGeometry({left + 163, 156, 13, 22});
  LabelDelay.setGeometry({left + 181, 161, 80, 12});
  CommandButton* row[] = {&CommandButtonAddEntry, &CommandButtonDeleteEntry, &CommandButtonSave,
                          &CommandButtonExit, &CommandButtonHelp};
  for (int i = 0; i < 5; ++i) row[i]->setGeometry({left + i * (button + gap), 186, button, 22});
  // The images carry no picture here: over their buttons they would only swallow the clicks
  // without showing why, so they keep out of the way at the end of the delay's line.
  ImageDeleteEntry.setGeometry({left + width - 1, 176, 1, 1});
  ImageSave.setGeometry({left + width - 2, 176, 1, 1});
}

void frmWatchFolders::SetLanguage() {
  AddinContext& ctx = ctx_;
  setCaption(ctx.text("Ordnerüberwachung ", "Monitored Folders "));
  LabelFolders.setCaption(ctx.text("Zu überwachende Ordner:", "Monitored folders:"));
  CheckBoxDeleteSentAttachments.setCaption(
      ctx.text("Anlagen im Ordner \"Gesendete Objekte\" löschen",
               "Delete attachments in the folder \"Sent items\""));
  CheckBoxDeleteSentAttachments.setAccelerator("l");
  CheckBoxDelayProcess.setCaption(ctx.text("Verzögert bearbeiten:", "Process delayed:"));
  CheckBoxDelayProcess.setAccelerator(ctx.text("z", "y"));
  LabelDelay.setCaption(ctx.text("Sekunden", "seconds"));
  CommandButtonAddEntry.setCaption(ctx.text("Hinzufügen", "Add"));
  CommandButtonAddEntry.setControlTipText(ctx.text("Ordner hinzufügen (+STRG=Inkl. Unterordner)",
                                                   "Add folder (+CTRL=Incl. subfolder)"));
  const char* removeTip =
      ctx.text("Ordner entfernen (+STRG=Alle entfernen)", "Remove folder (+CTRL=Remove all)");
  CommandButtonDeleteEntry.setCaption(ctx.text("Entfernen", "Remove"));
  CommandButtonDeleteEntry.setControlTipText(removeTip);
  ImageDeleteEntry.setControlTipText(removeTip);
  CommandButtonSave.setCaption(ctx.text("Speichern", "Save"));
  CommandButtonSave.setControlTipText(ctx.text("Speichern", "Save"));
  ImageSave.setControlTipText(ctx.text("Speichern", "Save"));
  CommandButtonExit.setCaption(ctx.text("Abbrechen", "Cancel"));
  CommandButtonExit.setControlTipText(ctx.text("Abbrechen", "Cancel"));
  CommandButtonHelp.setCaption(ctx.text("Hilfe", "Help"));
  CommandButtonHelp.setControlTipText(ctx.text("Hilfe", "Help"));
}

void frmWatchFolders::UserForm_Initialize() {
  AddinContext& ctx = ctx_;
  // Control events while the dialog fills itself are no changes.
  const bool wasLoading = ctx.state.loading;
  // The earlier value is restored at the end rather than cleared, so a flag already set by a mail
  // being processed stays set.
  ctx.state.loading = true;
  IgnoringErrors([&] { SetLanguage(); });
  IgnoringErrors([&] {
    CheckBoxDeleteSentAttachments.setValue(
        ctx.settings.getBool("Options", "CheckBoxDeleteSentAttachments"));
  });
  IgnoringErrors([&] {
    CheckBoxDelayProcess.setValue(ctx.settings.getBool("Options", "CheckBoxDelayProcess"));
  });
  IgnoringErrors([&] { TextBoxDelay.setText(ctx.settings.get("Options", "TextBoxDelay")); });
  IgnoringErrors([&] {
    std::optional<std::string> listed = ctx.settings.find("Options", "WatchedFolders");
    // A missing WatchedFolders entry starts the list with the default Inbox; an entry stored empty
    // gives an empty list, so a list the user emptied stays empty.
    if (listed) {
      folders_ = splitList(*listed);
    } else {
      folders_ = {ctx.application->Session()->GetDefaultFolder(ol::olFolderInbox)->FolderPath()};
    }
  });
  SetDelayControls();
  // With no folders the sent-items option is shown unchecked; should setValue raise Click, the
  // handler returns early because loading is still set.
  if (folders_.empty()) {
    CheckArray();
    CheckBoxDeleteSentAttachments.setValue(false);
  } else {
    FillList(folders_.front());
    IgnoringErrors([&] { ListBoxFolders.setListIndex(0); });
    CheckArray();
  }
  SetChanged(false);
  ctx.state.loading = wasLoading;
}

void frmWatchFolders::UserForm_QueryClose(bool& cancel, int) {
  // Yes saves, No drops the changes, Cancel keeps the dialog open; in both closing cases the
  // expert switch is updated afterwards.
  if (Changed()) {
    int answer = MsgBox(ctx_, ctx_.text("Änderungen speichern?", "Save changes?"),
                        vbYesNoCancel + vbQuestion, "Quillbox");
    if (answer == vbCancel) {
      cancel = true;
      return;
    }
    if (answer == vbYes) Save();
  }
  UpdateExpertSwitch();
}

void frmWatchFolders::SetChanged(bool changed) {
  // The change state lives only in this visibility: Changed() returns true while ImageSave is
  // hidden.
  ImageSave.setVisible(!changed);
}

void frmWatchFolders::SetDelayControls() {
  // The delay's text box, spin button and unit label are usable only while delayed processing is
  // switched on.
  const bool on = CheckBoxDelayProcess.value();
  TextBoxDelay.setEnabled(on);
  SpinButtonDelay.setEnabled(on);
  LabelDelay.setEnabled(on);
}

void frmWatchFolders::CheckBoxDelayProcess_Click() {
  SetDelayControls();
  if (!ctx_.state.loading) SetChanged(true);
}

void frmWatchFolders::SpinButtonDelay_SpinUp() {
  // Text that is no number reads as 0. Stepping up stops at 60 and down at 1 (2 goes to 1, 1
  // stays), but a value typed into the box is not limited here; either step marks the dialog
  // changed even when the value stays.
  long value = std::atol(TextBoxDelay.text().c_str());
  if (value < 60) TextBoxDelay.setText(std::to_string(value + 1));
  SetChanged(true);
}

void frmWatchFolders::SpinButtonDelay_SpinDown() {
  long value = std::atol(TextBoxDelay.text().c_str());
  if (value >= 2) TextBoxDelay.setText(std::to_string(value - 1));
  SetChanged(true);
}

bool frmWatchFolders::FolderExists(const std::string& path) const {
  return std::find(folders_.begin(), folders_.end(), path) != folders_.end();
}

void frmWatchFolders::FillList(const std::string& select) {
  // folders_ is sorted in place, so after each fill its order matches the list box rows.
  std::sort(folders_.begin(), folders_.end());
  ListBoxFolders.clear();
  for (const std::string& path : folders_) ListBoxFolders.addItem(path);
  ListBoxFolders.setEnabled(!folders_.empty());
  // The entry is found by its text; an unknown text leaves the selection as the list box has it.
  if (!select.empty()) {
    int row = ListBoxFolders.findText(select);
    if (row >= 0) ListBoxFolders.setListIndex(row);
  }
}

void frmWatchFolders::ReDimArray() {
  // Rebuilds folders_ from the list box rows, after rows were removed there directly.
  folders_.clear();
  for (int row = 0; row < ListBoxFolders.listCount(); ++row)
    folders_.push_back(ListBoxFolders.list(row));
}

void frmWatchFolders::CheckArray() {
  const bool empty = folders_.empty();
  ListBoxFolders.setEnabled(!empty);
  CommandButtonDeleteEntry.setEnabled(!empty);
  // With no folder listed the list and the Remove button are disabled, and only then is the image
  // shown.
  ImageDeleteEntry.setVisible(empty);
}

void frmWatchFolders::CommandButtonAddEntry_Click() {
  WorkFolder(GetCtrlKey(ctx_));
}

void frmWatchFolders::WorkFolder(bool withSubFolders) {
  AddinContext& ctx = ctx_;
  const std::string contact =
      ctx.text("Bitte kontaktieren Sie den Programmhersteller.", "Please contact the developer.");
  // Loops only to let the user pick again after choosing a folder already listed; cancelling the
  // picker (empty result) and every error end the add.
  for (;;) {
    const std::string picked = PickFolder(ctx, "IPM.Note", ctx.text("E-Mails", "e-mails"), nullptr);
    if (picked.empty()) return;
    // The picker's result holds two identifiers separated by its first ';', which go to
    // GetFolderFromID as its first and second arguments.
    const std::size_t sep = picked.find(';');
    if (sep == std::string::npos) {
      MsgBox(ctx,
             ctx.text("Fehler beim Auswählen des Ordners.", "Error while choosing the folder.") +
                 std::string("\r\n") + contact,
             vbCritical);
      return;
    }
    Ref<ol::Folder> folder;
    try {
      folder = ctx.application->Session()->GetFolderFromID(picked.substr(0, sep),
                                                           picked.substr(sep + 1));
    } catch (const std::exception&) {
    }
    if (!folder) {
      MsgBox(ctx,
             ctx.text("Fehler beim Referenzieren des Ordners.",
                      "Error while referencing the folder.") +
                 std::string("\r\n") + contact,
             vbCritical);
      return;
    }
    std::string path;
    IgnoringErrors([&] { path = folder->FolderPath(); });
    if (path.empty()) {
      MsgBox(ctx,
             ctx.text("Fehler beim Ermitteln des Ordnerpfads.",
                      "Error while getting the folder path.") +
                 std::string("\r\n") + contact,
             vbCritical);
      return;
    }
    // Paths are compared as exact strings; a duplicate shows a message and opens the picker again.
    if (FolderExists(path)) {
      MsgBox(ctx,
             ctx.text("Der ausgewählte Ordner ist schon in der Liste vorhanden.",
                      "The selected folder is already in the list."),
             vbCritical, ctx.text("Ordner hinzufügen", "Add Folder"));
      continue;
    }
    folders_.push_back(path);
    FillList(path);
    CheckArray();
    SetChanged(true);
    // With Ctrl held the mail subfolders follow; the list is filled again afterwards to sort them
    // in and keep the picked folder selected.
    if (withSubFolders) {
      AddSubFolders(folder);
      FillList(path);
      CheckArray();
    }
    return;
  }
}

void frmWatchFolders::AddSubFolders(const Ref<ol::Folder>& folder) {
  Ref<ol::Folders> subFolders;
  // Each failing call is skipped, so an unreadable level just adds nothing below it.
  IgnoringErrors([&] { subFolders = folder->Folders(); });
  if (!subFolders) return;
  long count = 0;
  IgnoringErrors([&] { count = subFolders->Count(); });
  // Folders collections count from 1. Every subfolder is descended into, also one that holds no
  // mails, so mail folders below a non-mail folder are still found; only mail folders with a path
  // not yet listed are added.
  for (long i = 1; i <= count; ++i) {
    Ref<ol::Folder> sub;
    IgnoringErrors([&] { sub = subFolders->Item(i); });
    if (!sub) continue;
    IgnoringErrors([&] {
      if (HoldsMails(sub)) {
        const std::string path = sub->FolderPath();
        if (!path.empty() && !FolderExists(path)) folders_.push_back(path);
      }
    });
    // Lets the host handle pending events during a long walk through a deep tree, before going one
    // level deeper.
    ctx_.platform.eventLoop.processEvents();
    AddSubFolders(sub);
  }
}

void frmWatchFolders::CommandButtonDeleteEntry_Click() {
  RemoveFolder(GetCtrlKey(ctx_));
}

void frmWatchFolders::RemoveFolder(bool all) {
  AddinContext& ctx = ctx_;
  if (all) {
    ListBoxFolders.clear();
    // Removing all also writes an empty WatchedFolders entry at once, before any Save.
    IgnoringErrors([&] { ctx.settings.set("Options", "WatchedFolders", ""); });
  } else if (ListBoxFolders.listIndex() < 0) {
    // Removing a single folder needs a selected row; without one nothing changes.
    MsgBox(ctx,
           ctx.text("Bitte markieren Sie zum Entfernen einen Ordner in der Liste "
                    "(+STRG=Alle entfernen).",
                    "To remove a folder please select one of the list (+CTRL=Remove all)."),
           vbExclamation, ctx.text("Ordner entfernen", "Remove folder"));
    return;
  } else {
    ListBoxFolders.removeItem(ListBoxFolders.listIndex());
  }
  // folders_ is rebuilt from the list box because rows were removed there, not in the vector.
  ReDimArray();
  CheckArray();
  SetChanged(true);
}

void frmWatchFolders::CheckBoxDeleteSentAttachments_Click() {
  AddinContext& ctx = ctx_;
  // Ignored while the dialog fills itself, so setting the stored option in UserForm_Initialize
  // adds or removes nothing.
  if (ctx.state.loading) return;
  if (CheckBoxDeleteSentAttachments.value()) {
    Ref<ol::Folders> stores;
    IgnoringErrors([&] { stores = ctx.application->Session()->Folders(); });
    long storeCount = 0;
    if (stores) IgnoringErrors([&] { storeCount = stores->Count(); });
    std::string added;
    // Only the direct subfolders of each top-level folder with an entry ID are looked at; a
    // failure skips the rest of that store only.
    for (long s = 1; s <= storeCount; ++s) {
      IgnoringErrors([&] {
        Ref<ol::Folder> top = stores->Item(s);
        if (!top || top->EntryID().empty()) return;
        Ref<ol::Folders> subs = top->Folders();
        for (long i = 1; i <= subs->Count(); ++i) {
          Ref<ol::Folder> sub = subs->Item(i);
          // A subfolder is taken when its first five characters match the default Sent Items
          // folder's name, so same-named sent folders of other stores are found too.
          if (!IsSentMailFolder(ctx, sub)) continue;
          const std::string path = sub->FolderPath();
          if (!path.empty() && !FolderExists(path)) {
            folders_.push_back(path);
            added = path;
          }
        }
      });
    }
    // The last folder added is selected; when nothing new was found the list stays as it was.
    if (!added.empty()) FillList(added);
  } else {
    // Walks from the bottom so that removing a row does not shift rows still to be visited; a path
    // that no longer resolves to a folder stays in the list.
    for (int row = ListBoxFolders.listCount() - 1; row >= 0; --row) {
      Ref<ol::Folder> folder;
      IgnoringErrors([&] { folder = ExistingFolder(ctx, ListBoxFolders.list(row)); });
      if (folder && IsSentMailFolder(ctx, folder)) ListBoxFolders.removeItem(row);
    }
    ReDimArray();
  }
  CheckArray();
  SetChanged(true);
}

void frmWatchFolders::CommandButtonSave_Click() {
  Save();
}

void frmWatchFolders::Save() {
  AddinContext& ctx = ctx_;
  // Each setting is written in its own IgnoringErrors, so one failing write does not stop the
  // others.
  IgnoringErrors([&] { ctx.settings.set("Options", "WatchedFolders", joinList(folders_)); });
  IgnoringErrors([&] {
    ctx.settings.setBool("Options", "CheckBoxDeleteSentAttachments",
                         CheckBoxDeleteSentAttachments.value());
  });
  IgnoringErrors([&] {
    ctx.settings.setBool("Options", "CheckBoxDelayProcess", CheckBoxDelayProcess.value());
  });
  IgnoringErrors([&] { ctx.settings.set("Options", "TextBoxDelay", TextBoxDelay.text()); });
  SetChanged(false);
  // While the settings dialog is open the watchers are stopped, and it starts them anew when
  // it closes; otherwise the running watchers follow the saved list now.
  const bool expertOpen = ctx.forms.find("frmSetupExpert") != nullptr ||
                          ctx.settings.get("General", "frmSetupExpert") == "visible";
  // The watchers are restarted only when monitoring is switched on and the expert dialog is
  // neither found among the forms nor marked visible.
  if (!expertOpen && ctx.settings.getBool("Options", "OptionsCheckBoxWatchInBox")) {
    IgnoringErrors([&] {
      StopWatchingFolders(ctx);
      WatchFolders(ctx);
    });
  }
}

void frmWatchFolders::UpdateExpertSwitch() {
  AddinContext& ctx = ctx_;
  IgnoringErrors([&] {
    Form* expert = ctx.forms.find("frmSetupExpert");
    if (!expert) return;
    auto* box = dynamic_cast<CheckBox*>(expert->find("OptionsCheckBoxWatchInBox"));
    // Reads the stored list, not folders_, so after closing without saving the switch reflects
    // what was saved.
    if (box) box->setValue(!ctx.settings.get("Options", "WatchedFolders").empty());
  });
}

void ShowFrmWatchFolders(AddinContext& ctx) {
  // A second call finds the open dialog and shows it modeless instead of creating another.
  if (Form* open = ctx.forms.find("frmWatchFolders")) {
    IgnoringErrors([&] { open->show(ShowMode::Modeless); });
    return;
  }
  // The form lives on this stack for the length of the modal show.
  frmWatchFolders form(ctx);
  form.show(ShowMode::Modal);
}

}  // namespace qb
