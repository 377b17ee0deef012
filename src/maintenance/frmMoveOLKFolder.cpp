/*
 * Lets the user move the folder Outlook keeps temporary attachments in. The actual box shows the
 * current folder from GetSecureTempFolder and the new box a proposed one; picking, restoring and
 * saving all go through SetNewFolder, which refreshes ImageSave so it shows only while nothing
 * waits to be saved. Save creates the new folder, offers to move the old folder's files or to open
 * that folder for deleting them, writes the OutlookSecureTempFolder registry value and then makes
 * the new folder the current one. Closing with a pending change asks whether to save first.
 */
#include "maintenance/frmMoveOLKFolder.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "dialogs/Pickers.h"
#include "forms/MessageBox.h"
#include "host/Messages.h"
#include "maintenance/TempFiles.h"
#include "maintenance/TempFolders.h"

namespace qb {

namespace {

namespace fs = std::filesystem;
using namespace forms;

// Appends '/' unless the text is empty or already ends with one, so "C:/a" and "C:/a/" both become
// "C:/a/", while an empty string stays empty, which lets Save detect a missing folder after the
// call.
std::string withSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// Two spellings of one folder (a trailing separator, a link) are the same folder.
bool sameFolder(const std::string& a, const std::string& b) {
  // The text comparison catches spellings that differ only by the trailing separator; otherwise
  // the file system decides, and the error_code overload of equivalent returns false instead of
  // throwing, for example when either folder does not exist yet.
  if (withSeparator(a) == withSeparator(b)) return true;
  std::error_code error;
  return fs::equivalent(a, b, error);
}

}  // namespace

frmMoveOLKFolder::frmMoveOLKFolder(AddinContext& ctx)
    : forms::Form(ctx.forms, "frmMoveOLKFolder"),
      ctx_(ctx),
      LabelActualFolder(add<Label>("LabelActualFolder")),
      TextBoxActualFolder(add<TextBox>("TextBoxActualFolder")),
      CommandButtonOpenActualFolder(add<CommandButton>("CommandButtonOpenActualFolder")),
      LabelNewFolder(add<Label>("LabelNewFolder")),
      TextBoxNewFolder(add<TextBox>("TextBoxNewFolder")),
      CommandButtonSelectNewFolder(add<CommandButton>("CommandButtonSelectNewFolder")),
      CommandButtonOpenNewFolder(add<CommandButton>("CommandButtonOpenNewFolder")),
      CommandButtonRestoreToOriginalFolder(
          add<CommandButton>("CommandButtonRestoreToOriginalFolder")),
      LabelNote(add<Label>("LabelNote")),
      CommandButtonSave(add<CommandButton>("CommandButtonSave")),
      CommandButtonExit(add<CommandButton>("CommandButtonExit")),
      CommandButtonHelp(add<CommandButton>("CommandButtonHelp")),
      ImageSave(add<Image>("ImageSave")) {
  // Both paths are locked so they change only through the buttons, which keeps every new-folder
  // change going through SetNewFolder and its saved marker.
  TextBoxActualFolder.setLocked(true);
  TextBoxNewFolder.setLocked(true);
  CommandButtonOpenActualFolder.Click.connect([this] { CommandButtonOpenActualFolder_Click(); });
  CommandButtonSelectNewFolder.Click.connect([this] { CommandButtonSelectNewFolder_Click(); });
  CommandButtonOpenNewFolder.Click.connect([this] { CommandButtonOpenNewFolder_Click(); });
  CommandButtonRestoreToOriginalFolder.Click.connect(
      [this] { CommandButtonRestoreToOriginalFolder_Click(); });
  CommandButtonSave.Click.connect([this] { CommandButtonSave_Click(); });
  CommandButtonExit.Click.connect([this] { CommandButtonExit_Click(); });
}

void frmMoveOLKFolder::UserForm_Initialize() {
  AddinContext& ctx = ctx_;
  setCaption(ctx.text("Anlagenordner verschieben ", "Move Attachments Folder "));
  LabelActualFolder.setCaption(ctx.text("Aktueller Ordner:", "Actual folder:"));
  CommandButtonOpenActualFolder.setCaption(
      ctx.text("Aktuellen Ordner öffnen...", "Open actual folder..."));
  LabelNewFolder.setCaption(ctx.text("Neuer Ordner:", "New folder:"));
  CommandButtonSelectNewFolder.setCaption(
      ctx.text("Neuen Ordner auswählen...", "Select new folder..."));
  CommandButtonOpenNewFolder.setCaption(ctx.text("Neuen Ordner öffnen...", "Open new folder..."));
  CommandButtonRestoreToOriginalFolder.setCaption(
      ctx.text("Original-Ordner wiederherstellen", "Restore to original folder"));
  LabelNote.setCaption(ctx.text(
      "Achtung: Der neue Speicherort darf nur für temporäre Anlagen verwendet werden, da dieser "
      "per Option vom Programm geleert werden kann!",
      "Attention: The new folder is not for other files then Outlook temporar attachments "
      "therefore it can be cleard by the program via an option!"));
  CommandButtonSave.setCaption(ctx.text("Speichern", "Save"));
  CommandButtonExit.setCaption(ctx.text("Schliessen", "Close"));
  CommandButtonHelp.setCaption(ctx.text("Hilfe", "Help"));

  const std::string actual = GetSecureTempFolder(ctx);
  // The folder Outlook had before the first move survives every later move.
  if (ctx.settings.get("General", "OutlookOriginalSecureTempfolder").empty()) {
    ctx.settings.set("General", "OutlookOriginalSecureTempfolder", actual);
  }
  TextBoxActualFolder.setText(actual);
  TextBoxActualFolder.setControlTipText(actual);
  // Proposes a folder under Documents, e.g. "/home/u/Documents" becomes
  // "/home/u/Documents/Outlook-Anlagen/"; if that is already the actual folder, nothing is pending
  // and ImageSave shows.
  std::string proposed = withSeparator(ctx.platform.knownFolders.documents()) + "Outlook-Anlagen/";
  SetNewFolder(proposed);
}

// True while the two boxes name different folders as sameFolder judges them, so a text that
// differs only by the separator or names the same folder through a link does not count.
bool frmMoveOLKFolder::Pending() const {
  return !sameFolder(TextBoxNewFolder.text(), TextBoxActualFolder.text());
}

void frmMoveOLKFolder::ShowPending() {
  ImageSave.setVisible(!Pending());
}

void frmMoveOLKFolder::SetNewFolder(const std::string& folder) {
  TextBoxNewFolder.setText(folder);
  TextBoxNewFolder.setControlTipText(folder);
  ShowPending();
}

void frmMoveOLKFolder::CommandButtonOpenActualFolder_Click() {
  OpenInFileManager(ctx_, TextBoxActualFolder.text());
}

void frmMoveOLKFolder::CommandButtonSelectNewFolder_Click() {
  std::string picked = BrowseForWritableFolder(
      ctx_, "Bitte wählen Sie einen Ordner aus:", TextBoxActualFolder.text());
  // An empty result from the picker or the current folder again leaves the proposal as it was, so
  // the pending state is not disturbed.
  if (!picked.empty() && !sameFolder(picked, TextBoxActualFolder.text())) SetNewFolder(picked);
}

void frmMoveOLKFolder::CommandButtonOpenNewFolder_Click() {
  try {
    EnsurePrivateFolder(TextBoxNewFolder.text());
  } catch (const std::exception&) {
    MsgBox(ctx_,
           ctx_.text("Der Ordner kann nicht geöffnet werden.\r\n"
                     "Bitte stellen Sie sicher, dass der Ordner existiert.",
                     "The folder can not be opened.\r\nPlease make sure that the folder exists."),
           vbCritical, ctx_.text("Ordner öffnen...", "Open folder..."));
  }
  OpenInFileManager(ctx_, TextBoxNewFolder.text());
}

void frmMoveOLKFolder::CommandButtonRestoreToOriginalFolder_Click() {
  // Brings back the folder recorded on the first initialization; if it equals the current folder,
  // Pending becomes false and there is nothing to save.
  SetNewFolder(ctx_.settings.get("General", "OutlookOriginalSecureTempfolder"));
}

void frmMoveOLKFolder::CommandButtonSave_Click() {
  Save();
}

void frmMoveOLKFolder::CommandButtonExit_Click() {
  unload();
}

// Returns false when there is no new folder or it cannot be prepared, which UserForm_QueryClose
// uses to keep the dialog open. The old folder is read first because the actual box is overwritten
// at the end.
bool frmMoveOLKFolder::Save() {
  AddinContext& ctx = ctx_;
  const std::string oldFolder = TextBoxActualFolder.text();
  const std::string newFolder = withSeparator(TextBoxNewFolder.text());
  if (newFolder.empty()) return false;
  try {
    // EnsurePrivateFolder runs before any file moves or the registry write, so when it throws,
    // Save stops with nothing changed.
    EnsurePrivateFolder(newFolder);
  } catch (const std::exception&) {
    MsgBox(ctx,
           ctx.text("Der Ordner kann nicht geöffnet werden.\r\n"
                    "Bitte stellen Sie sicher, dass der Ordner existiert.",
                    "The folder can not be opened.\r\nPlease make sure that the folder exists."),
           vbCritical, ctx.text("Ordner öffnen...", "Open folder..."));
    return false;
  }
  // Moving a folder's files onto themselves would delete them.
  if (!oldFolder.empty() && !sameFolder(oldFolder, newFolder) &&
      !PlainFiles(oldFolder, true).empty()) {
    const std::string moveTitle = ctx.text("Ordner verschieben", "Move folder");
    int answer = MsgBox(ctx,
                        ctx.text("Im alten Ordner befinden sich noch Dateien.\r\n"
                                 "Sollen diese in den neuen Ordner verschoben werden?",
                                 "There are still files in the old folder.\r\n"
                                 "Do you want to move them to the new folder?"),
                        vbYesNo + vbExclamation, moveTitle);
    // Yes moves the files and, when MoveFiles reports that some stayed behind, opens the old
    // folder for cleaning up by hand; No instead advises deleting them and opens the old folder
    // only on OK.
    if (answer == vbYes) {
      if (!MoveFiles(ctx, oldFolder, newFolder)) {
        MsgBox(ctx,
               ctx.text("Es wurden nicht alle Dateien verschoben.\r\n"
                        "Eventuell sind noch Anlagen in Outlook geöffnet.\r\n"
                        "Bitte schließen Sie diese und löschen Sie sie von Hand.",
                        "Not all files were moved.\r\n"
                        "May be attachments in Outlook are still open.\r\n"
                        "Please close them and delete them manually."),
               vbExclamation, ctx.text("Dateien verschieben", "Move files"));
        OpenInFileManager(ctx, oldFolder);
      }
    } else if (MsgBox(ctx,
                      ctx.text("Aus Sicherheitsgründen sollten Sie die Dateien im alten Ordner "
                               "löschen.",
                               "For security reasons you should delete the file in the old "
                               "folder."),
                      vbOKCancel + vbExclamation, moveTitle) == vbOK) {
      OpenInFileManager(ctx, oldFolder);
    }
  }
  try {
    ctx.platform.registry.setValue(RegRoot::CurrentUser, GetSecureRegistryKey(ctx),
                                   "OutlookSecureTempFolder", RegValue::fromText(newFolder));
  } catch (const std::exception&) {
  }
  // From here the new folder is the current one: in the actual box, in the tip of the expert
  // dialog's attachments check box when that dialog is open, and through SetNewFolder, which makes
  // Pending false and shows ImageSave.
  TextBoxActualFolder.setText(newFolder);
  TextBoxActualFolder.setControlTipText(newFolder);
  if (Form* expert = ctx.forms.find("frmSetupExpert")) {
    if (Control* box = expert->find("ExtrasCheckBoxAttachmentsFolderEmpty")) {
      box->setControlTipText(newFolder);
    }
  }
  SetNewFolder(newFolder);
  return true;
}

// Only a pending change prompts: Cancel keeps the dialog open, Yes saves and keeps it open if Save
// fails, No closes without saving.
void frmMoveOLKFolder::UserForm_QueryClose(bool& cancel, int) {
  if (!Pending()) return;
  int answer =
      MsgBox(ctx_, ctx_.text("Änderungen speichern?", "Save changes?"), vbYesNoCancel + vbQuestion);
  if (answer == vbCancel) {
    cancel = true;
  } else if (answer == vbYes && !Save()) {
    cancel = true;
  }
}

void ExtrasAttachmentsFolderMove(AddinContext& ctx) {
  if (GetSecureTempFolder(ctx).empty()) return AttachmentsFolderUnknown(ctx);
  // One slot per form name: a still-loaded dialog is only brought forward, otherwise a new
  // instance replaces the old pointer, and the unique_ptr assignment destroys the old form.
  auto& slot = ctx.modelessForms["frmMoveOLKFolder"];
  if (slot && slot->loaded()) {
    slot->show(ShowMode::Modeless);
    return;
  }
  slot = std::make_unique<frmMoveOLKFolder>(ctx);
  slot->show(ShowMode::Modeless);
}

}  // namespace qb
