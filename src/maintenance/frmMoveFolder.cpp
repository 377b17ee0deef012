/*
 * Dialog that changes the folder a rule saves files to and brings the mails of a chosen Outlook
 * folder in line with it. Its fields are filled at initialisation from the expert dialog's
 * selected entry and rule and from stored settings, and the Outlook folder is kept per profile in
 * the settings and re-read by ChosenFolder whenever needed. Start builds a RelinkJob, locks the
 * dialog, runs RunRelink with a progress hook, reports the outcome and, when mails changed, stores
 * the new folder in the rule's settings and in the open expert dialog. ShowFrmMoveFolder keeps one
 * modeless instance in ctx.modelessForms.
 */
#include "maintenance/frmMoveFolder.h"

#include <memory>

#include "commands/CommandFunctions.h"
#include "dialogs/Pickers.h"
#include "engine/ItemTests.h"
#include "forms/ListControls.h"
#include "forms/MessageBox.h"
#include "host/Messages.h"
#include "maintenance/Relink.h"
#include "maintenance/RelinkPath.h"
#include "maintenance/frmProgress.h"
#include "settings/RecipientSettings.h"
#include "settings/SwapOutRules.h"
#include "settings/WellKnownFolders.h"

namespace qb {

namespace {

using namespace forms;

// The profile name under which the chosen Outlook folder is stored; "" when the session cannot be
// reached.
std::string profileName(AddinContext& ctx) {
  try {
    return ctx.application->Session()->CurrentProfileName();
  } catch (const std::exception&) {
    return "";
  }
}

}  // namespace

frmMoveFolder::frmMoveFolder(AddinContext& ctx)
    : Form(ctx.forms, "frmMoveFolder"),
      ctx_(ctx),
      FrameChange(add<Frame>("FrameChange")),
      LabelOldFolder(add<Label>("LabelOldFolder", "FrameChange")),
      TextBoxOldFolder(add<TextBox>("TextBoxOldFolder", "FrameChange")),
      CommandButtonOldFolder(add<CommandButton>("CommandButtonOldFolder", "FrameChange")),
      LabelNewFolder(add<Label>("LabelNewFolder", "FrameChange")),
      TextBoxNewFolder(add<TextBox>("TextBoxNewFolder", "FrameChange")),
      CommandButtonNewFolder(add<CommandButton>("CommandButtonNewFolder", "FrameChange")),
      CheckBoxMoveFiles(add<CheckBox>("CheckBoxMoveFiles", "FrameChange")),
      FrameProcess(add<Frame>("FrameProcess")),
      TextBoxFolder(add<TextBox>("TextBoxFolder", "FrameProcess")),
      CommandButtonFolder(add<CommandButton>("CommandButtonFolder", "FrameProcess")),
      CheckBoxSubFolder(add<CheckBox>("CheckBoxSubFolder", "FrameProcess")),
      CommandButtonStart(add<CommandButton>("CommandButtonStart")),
      CommandButtonExit(add<CommandButton>("CommandButtonExit")),
      CommandButtonHelp(add<CommandButton>("CommandButtonHelp")),
      ImageOldFolder(add<Image>("ImageOldFolder")),
      ImageNewFolder(add<Image>("ImageNewFolder")),
      ImageFolder(add<Image>("ImageFolder")),
      ImageExit(add<Image>("ImageExit")),
      ImageStart(add<Image>("ImageStart")) {
  // Paths change only through the pickers, except that Ctrl-clicking the old-folder button unlocks
  // its box.
  TextBoxOldFolder.setLocked(true);
  TextBoxNewFolder.setLocked(true);
  TextBoxFolder.setLocked(true);
  CheckBoxMoveFiles.setValue(true);
  // The images are covers that LockDialog shows while a run holds the dialog locked.
  for (Image* cover : {&ImageOldFolder, &ImageNewFolder, &ImageFolder, &ImageExit, &ImageStart})
    cover->setVisible(false);
  CommandButtonOldFolder.Click.connect([this] { CommandButtonOldFolder_Click(); });
  CommandButtonNewFolder.Click.connect([this] { CommandButtonNewFolder_Click(); });
  CommandButtonFolder.Click.connect([this] { CommandButtonFolder_Click(); });
  CheckBoxSubFolder.Click.connect([this] { CheckBoxSubFolder_Click(); });
  CommandButtonStart.Click.connect([this] { CommandButtonStart_Click(); });
  // Exit unloads the form; ShowFrmMoveFolder then builds a new one on its next call.
  CommandButtonExit.Click.connect([this] { unload(); });
  CommandButtonHelp.Click.connect([this] { ShowHelp(ctx_, name()); });
}

void frmMoveFolder::SetLanguage() {
  AddinContext& ctx = ctx_;
  setCaption(ctx.text("Ordner ändern ", "Change Folder "));
  FrameChange.setCaption(ctx.text("Speicherort ändern", "Change folder location"));
  LabelOldFolder.setCaption(ctx.text("Alter Ordner:", "Old folder:"));
  CommandButtonOldFolder.setCaption("...");
  CommandButtonOldFolder.setControlTipText(
      ctx.text("Alten Ordner auswählen...", "Select old folder..."));
  LabelNewFolder.setCaption(ctx.text("Neuer Ordner:", "New folder:"));
  CommandButtonNewFolder.setCaption("...");
  CommandButtonNewFolder.setControlTipText(
      ctx.text("Neuen Ordner auswählen...", "Select new folder..."));
  CheckBoxMoveFiles.setCaption(
      ctx.text("Ausgelagerte Anlagen verschieben", "Move attachments on hard disk"));
  FrameProcess.setCaption(ctx.text("E-Mails anpassen", "Processing"));
  CommandButtonFolder.setCaption("...");
  CommandButtonFolder.setControlTipText(ctx.text("Ordner auswählen...", "Choose folder..."));
  CheckBoxSubFolder.setCaption(ctx.text("Unterordner einbeziehen", "Include sub folder"));
  CommandButtonStart.setCaption(ctx.text("Start", "Start"));
  CommandButtonStart.setControlTipText(ctx.text("Vorgang starten", "Run now"));
  CommandButtonExit.setCaption(ctx.text("Schliessen", "Close"));
  CommandButtonExit.setControlTipText(ctx.text("Schliessen", "Close"));
  CommandButtonHelp.setCaption(ctx.text("Hilfe", "Help"));
  CommandButtonHelp.setControlTipText(ctx.text("Hilfe", "Help"));
}

void frmMoveFolder::UserForm_Initialize() {
  AddinContext& ctx = ctx_;
  SetLanguage();
  // The rule selected in the expert dialog, else the default entry's default rule.
  recipient_ = settings::DefaultEntryName(ctx.state.language);
  rule_ = settings::DefaultRuleName(ctx.state.language);
  if (Form* expert = ctx.forms.find("frmSetupExpert")) {
    if (auto* box = dynamic_cast<ComboBox*>(expert->find("RecipientComboBox"));
        box && !box->text().empty())
      recipient_ = box->text();
    if (auto* rules = dynamic_cast<ListBox*>(expert->find("ReceiveSwapOutListBoxRules"));
        rules && !rules->text().empty())
      rule_ = rules->text();
  }
  std::string folder =
      ctx.settings.get(settings::RuleSection(recipient_, rule_), "ReceiveSwapOutTextBoxSaveFolder");
  // Without a saved folder for the rule, both fields start at the user's folder.
  if (folder.empty())
    folder = settings::GetUserFolder(ctx.platform.knownFolders, ctx.state.language).path;
  ShowOldFolder(folder);
  // Old and new start equal, so Start refuses until one of them is changed.
  TextBoxNewFolder.setText(folder);
  TextBoxNewFolder.setControlTipText(folder);

  // CheckBoxSubFolder_Click returns while this is set, so values set here are not written back to
  // the settings.
  ctx.state.loading = true;
  const settings::ProfileFolder chosen =
      settings::ReadProfileFolder(ctx.settings, "Settings", profileName(ctx), "TextBoxFolder");
  std::string path = chosen.folderPath;
  Ref<ol::Folder> outlookFolder = ChosenFolder();
  // A stored path wins; otherwise the path of the folder ChosenFolder resolves, by default Sent
  // Items.
  if (path.empty() && outlookFolder) path = outlookFolder->FolderPath();
  TextBoxFolder.setText(path);
  CheckBoxSubFolder.setValue(ctx.settings.getBool("Settings", "CheckBoxSubFolder"));
  // A folder without a parent is a store's top folder: sub-folders are forced on and the box is
  // disabled, and the forced value is not saved.
  topFolder_ = outlookFolder && !outlookFolder->Parent();
  if (topFolder_) CheckBoxSubFolder.setValue(true);
  CheckBoxSubFolder.setEnabled(!topFolder_);
  ctx.state.loading = false;
}

void frmMoveFolder::ShowOldFolder(const std::string& folder) {
  TextBoxOldFolder.setText(folder);
  TextBoxOldFolder.setControlTipText(folder);
}

// Re-reads the stored choice on every call, so a pick saved by CommandButtonFolder_Click is what
// Start processes.
Ref<ol::Folder> frmMoveFolder::ChosenFolder() {
  AddinContext& ctx = ctx_;
  const settings::ProfileFolder chosen =
      settings::ReadProfileFolder(ctx.settings, "Settings", profileName(ctx), "TextBoxFolder");
  try {
    // A stored entry ID is resolved together with its store ID; without one the session's default
    // Sent Items folder is used, and any exception gives null.
    if (!chosen.entryId.empty()) return GetOutlookFolder(ctx, chosen.entryId, chosen.storeId);
    return ctx.application->Session()->GetDefaultFolder(ol::olFolderSentMail);
  } catch (const std::exception&) {
    return nullptr;
  }
}

void frmMoveFolder::CommandButtonOldFolder_Click() {
  // With Ctrl held the old path becomes typeable and moving is switched off and disabled until a
  // folder is picked normally again.
  if (GetCtrlKey(ctx_)) {
    // Relinking only, for files that were moved by other means.
    TextBoxOldFolder.setLocked(false);
    CheckBoxMoveFiles.setValue(false);
    CheckBoxMoveFiles.setEnabled(false);
    return;
  }
  const std::string picked = BrowseForWritableFolder(
      ctx_, "Bitte wählen Sie den alten Ordner aus:", TextBoxOldFolder.text());
  // An empty result means the picker was cancelled; the fields stay as they were.
  if (picked.empty()) return;
  ShowOldFolder(picked);
  // A normal pick ends the Ctrl mode: the box is locked and moving can be chosen again.
  TextBoxOldFolder.setLocked(true);
  CheckBoxMoveFiles.setEnabled(true);
}

void frmMoveFolder::CommandButtonNewFolder_Click() {
  const std::string picked = BrowseForWritableFolder(
      ctx_, "Bitte wählen Sie den neuen Ordner aus:", TextBoxNewFolder.text());
  if (picked.empty()) return;
  TextBoxNewFolder.setText(picked);
  TextBoxNewFolder.setControlTipText(picked);
}

void frmMoveFolder::CommandButtonFolder_Click() {
  AddinContext& ctx = ctx_;
  // Only folders for IPM.Note items are offered, starting at the current choice.
  Ref<ol::Folder> folder =
      PickOutlookFolder(ctx, "IPM.Note", ctx.text("E-Mails", "e-mails"), ChosenFolder());
  if (!folder) return;
  std::string path;
  try {
    path = folder->FolderPath();
  } catch (const std::exception&) {
  }
  // An empty path is refused before anything is saved.
  if (path.empty()) {
    MsgBox(ctx,
           ctx.text("Fehler beim Ermitteln des Ordnerpfads.\r\n"
                    "Bitte kontaktieren Sie den Programmhersteller.",
                    "Error while getting the folder path.\r\nPlease contact the developer."),
           vbCritical);
    return;
  }
  TextBoxFolder.setText(path);
  const settings::ProfileFolder stored =
      settings::ReadProfileFolder(ctx.settings, "Settings", profileName(ctx), "TextBoxFolder");
  // Keeps the stored text and replaces the entry ID, store ID and path, so ChosenFolder finds this
  // folder on its next call.
  settings::WriteProfileFolder(ctx.settings, "Settings", profileName(ctx), "TextBoxFolder",
                               {stored.text, folder->EntryID(), folder->StoreID(), path});
  topFolder_ = !folder->Parent();
  if (topFolder_) CheckBoxSubFolder.setValue(true);
  CheckBoxSubFolder.setEnabled(!topFolder_);
}

void frmMoveFolder::CheckBoxSubFolder_Click() {
  // Only user clicks are saved; changes made during initialisation are skipped.
  if (ctx_.state.loading) return;
  ctx_.settings.setBool("Settings", "CheckBoxSubFolder", CheckBoxSubFolder.value());
}

void frmMoveFolder::LockDialog(bool locked) {
  // Help is not in the list, so it stays usable while a run holds the dialog.
  for (Control* c : std::initializer_list<Control*>{
           &FrameChange, &FrameProcess, &LabelOldFolder, &LabelNewFolder, &TextBoxOldFolder,
           &TextBoxNewFolder, &TextBoxFolder, &CheckBoxMoveFiles, &CommandButtonOldFolder,
           &CommandButtonNewFolder, &CommandButtonFolder, &CommandButtonStart, &CommandButtonExit})
    c->setEnabled(!locked);
  for (Image* cover : {&ImageOldFolder, &ImageNewFolder, &ImageFolder, &ImageExit, &ImageStart})
    cover->setVisible(locked);
  // Handled apart so that unlocking keeps the box disabled for a top folder.
  CheckBoxSubFolder.setEnabled(!locked && !topFolder_);
}

void frmMoveFolder::CommandButtonStart_Click() {
  AddinContext& ctx = ctx_;
  const std::string startTitle = ctx.text("Bearbeitung starten", "Start process");
  RelinkJob job;
  // Both sides get a trailing separator before comparing, so "/a/b" and "/a/b/" count as the same
  // folder; the new folder is passed on as picked.
  job.oldFolder = WithTrailingSeparator(TextBoxOldFolder.text());
  job.newFolder = TextBoxNewFolder.text();
  job.recipient = recipient_;
  job.moveFiles = CheckBoxMoveFiles.value();
  job.subFolders = CheckBoxSubFolder.value();
  if (job.oldFolder == WithTrailingSeparator(job.newFolder)) {
    MsgBox(ctx,
           ctx.text("Bitte wählen Sie unterschiedliche Ordner aus.",
                    "Please choose different folder."),
           vbCritical, startTitle);
    return;
  }
  job.folder = ChosenFolder();
  if (!job.folder) {
    MsgBox(ctx, ctx.text("Es konnten keine E-Mails gefunden werden.", "No e-mails were found."),
           vbCritical);
    return;
  }
  // Moving files needs a confirmation whose default button is Cancel; anything but OK stops here.
  if (job.moveFiles &&
      MsgBox(ctx,
             ctx.text("Bitte schließen Sie alle E-Mails und Anlagen!\r\n"
                      "Falls das Verschieben fehlschlägt, verschieben Sie bitte\r\n"
                      "die restlichen Dateien von Hand.",
                      "Please close all e-mails and attachments!\r\n"
                      "If the movin procedure fails, please move\r\n"
                      "the rest of the files manually."),
             vbOKCancel + vbExclamation + vbDefaultButton2, startTitle) != vbOK)
    return;

  LockDialog(true);
  std::unique_ptr<frmProgress> progress;
  RelinkHooks hooks;
  // The progress window is created at the first call, sized by the total reported then, and
  // stepped to each later position.
  hooks.progress = [&](long position, long total) {
    if (!progress) {
      progress = std::make_unique<frmProgress>(
          ctx, ctx.text("E-Mails bearbeiten... ", "Process E-Mails... "), total);
      progress->show(ShowMode::Modeless);
    }
    progress->Step(position);
  };
  RelinkOutcome outcome;
  // An exception is reported and the code goes on with outcome as it stood, so the dialog is still
  // unlocked afterwards.
  try {
    outcome = RunRelink(ctx, job, hooks);
  } catch (const std::exception& e) {
    ctx.ReportError("basMoveFolder.ChangeFolder", e, 0);
  }
  if (progress && progress->loaded()) progress->unload();
  LockDialog(false);

  // A refusal returns before the new folder is saved or the old-folder field updated.
  if (!outcome.refusal.empty()) {
    MsgBox(ctx, outcome.refusal, vbCritical, startTitle);
    return;
  }
  if (outcome.total == 0) {
    MsgBox(ctx, ctx.text("Es konnten keine E-Mails gefunden werden.", "No e-mails were found."),
           vbCritical);
  } else {
    std::string text = ctx.text("Bearbeitete E-Mails: ", "Processed e-mails: ") +
                       std::to_string(outcome.changed) + ctx.text(" von ", " of ") +
                       std::to_string(outcome.total);
    if (!outcome.failed.empty()) {
      text += ctx.text("\r\n\r\nDiese E-Mails behalten ihre alten Verknüpfungen:",
                       "\r\n\r\nThese e-mails keep their old links:");
      // At most 20 failed mails are listed: with 25 failures, only the first 20 appear.
      for (std::size_t i = 0; i < outcome.failed.size() && i < 20; ++i)
        text += "\r\n" + outcome.failed[i];
    }
    MsgBox(ctx, text, outcome.failed.empty() ? vbInformation : vbExclamation);
  }
  // Only when at least one mail changed does the new folder become the rule's folder and the
  // old-folder field, so the next run starts from there.
  if (outcome.changed > 0) {
    ctx.settings.set(settings::RuleSection(recipient_, rule_), "ReceiveSwapOutTextBoxSaveFolder",
                     job.newFolder);
    ShowOldFolder(job.newFolder);
    if (Form* expert = ctx.forms.find("frmSetupExpert")) {
      if (auto* box = dynamic_cast<TextBox*>(expert->find("ReceiveSwapOutTextBoxSaveFolder"))) {
        box->setText(job.newFolder);
        box->setControlTipText(job.newFolder);
      }
    }
  }
  // After a move error moving is switched off, so another Start only relinks unless the user ticks
  // it again.
  if (!outcome.moveError.empty()) {
    CheckBoxMoveFiles.setValue(false);
    MsgBox(ctx,
           ctx.text("Beim Verschieben ist ein Fehler aufgetreten!\r\n"
                    "Bitte kontrollieren Sie die Dateien im Explorer\r\n"
                    "und verschieben die restlichen Dateien von Hand.",
                    "An error occured during moving the files!\r\n"
                    "Please check in the explorer the files\r\n"
                    "and move the rest of the files manually."),
           vbCritical, ctx.text("Dateien verschieben", "Moving files"));
  }
}

void ShowFrmMoveFolder(AddinContext& ctx) {
  auto& slot = ctx.modelessForms["frmMoveFolder"];
  // A loaded instance is shown again rather than rebuilt, keeping its fields.
  if (slot && slot->loaded()) {
    slot->show(ShowMode::Modeless);
    return;
  }
  // Assigning destroys any earlier, unloaded instance held in the slot.
  slot = std::make_unique<frmMoveFolder>(ctx);
  slot->show(ShowMode::Modeless);
}

}  // namespace qb
