/*
 * Fills a multi-select list with the reply's stored files that still exist and with the original
 * mail's real attachments, then turns the user's pick into the "ChoosenAttachments" setting. Each
 * row shows a name, and two hidden columns keep the full path and the recorded file name; the
 * buttons read the path column. The shared loading flag is set while the form is filled, and the
 * shared cancel flag reports Cancel or the close box to the caller.
 */
#include "reply/frmSelectAttachments.h"

#include <exception>
#include <string>

#include "commands/CommandFunctions.h"
#include "engine/FileNames.h"
#include "engine/ItemTests.h"
#include "forms/MessageBox.h"
#include "host/Messages.h"
#include "reply/ReplyFiles.h"

namespace qb {

namespace {
using namespace forms;
}  // namespace

frmSelectAttachments::frmSelectAttachments(AddinContext& ctx, ReplyCheck& check)
    : forms::Form(ctx.forms, "frmSelectAttachments"),
      ctx_(ctx),
      check_(check),
      LabelChoose(add<Label>("LabelChoose")),
      ListBoxAttachments(add<ListBox>("ListBoxAttachments")),
      CheckBoxSelectAll(add<CheckBox>("CheckBoxSelectAll")),
      CommandButtonAll(add<CommandButton>("CommandButtonAll")),
      CommandButtonSelected(add<CommandButton>("CommandButtonSelected")),
      CommandButtonNone(add<CommandButton>("CommandButtonNone")),
      CommandButtonExit(add<CommandButton>("CommandButtonExit")),
      CommandButtonHelp(add<CommandButton>("CommandButtonHelp")) {
  // Columns 1 and 2 get zero width. Column 1 holds the path that is opened and returned, and
  // column 2 holds the file name used to find the original attachment again.
  ListBoxAttachments.setColumnCount(3);
  ListBoxAttachments.setColumnWidths("150;0;0");
  ListBoxAttachments.setMultiSelect(MultiSelect::Multi);
  // Enter triggers Selected, and Esc triggers Cancel, which sets the cancel flag.
  CommandButtonSelected.setDefault(true);
  CommandButtonExit.setCancel(true);
  ListBoxAttachments.DblClick.connect([this] { ListBoxAttachments_DblClick(); });
  CheckBoxSelectAll.Click.connect([this] { CheckBoxSelectAll_Click(); });
  CommandButtonAll.Click.connect([this] { CommandButtonAll_Click(); });
  CommandButtonSelected.Click.connect([this] { CommandButtonSelected_Click(); });
  CommandButtonNone.Click.connect([this] { CommandButtonNone_Click(); });
  CommandButtonExit.Click.connect([this] { CommandButtonExit_Click(); });
  CommandButtonHelp.Click.connect([this] { ShowHelp(ctx_, name()); });
}

void frmSelectAttachments::UserForm_Initialize() {
  AddinContext& ctx = ctx_;
  // The loading flag makes CheckBoxSelectAll_Click do nothing while the captions and rows are
  // being set up.
  ctx.state.loading = true;
  setCaption(ctx.text("Anlagen auswählen", "Select Attachments"));
  CheckBoxSelectAll.setCaption(ctx.text("Alle markieren", "Select all"));
  CheckBoxSelectAll.setAccelerator(ctx.text("m", "a"));
  if (ctx.settings.get("General", "SendBackAction") == "Forward") {
    LabelChoose.setCaption(
        ctx.text("Bitte wählen Sie die Anlagen aus, die Sie weiterleiten möchten:",
                 "Please select the attachments you want to forward:"));
  } else {
    LabelChoose.setCaption(
        ctx.text("Bitte wählen Sie die Anlagen aus, die Sie zurück-schicken möchten:",
                 "Please select the attachments you want to send back:"));
  }
  CommandButtonAll.setCaption(ctx.text("Alle", "All"));
  CommandButtonAll.setControlTipText(ctx.text("Alle mitsenden", "Send all"));
  CommandButtonSelected.setCaption(ctx.text("Ausgewählte", "Selected"));
  CommandButtonSelected.setControlTipText(ctx.text("Ausgewählte mitsenden", "Send selected"));
  CommandButtonNone.setCaption(ctx.text("Keine", "None"));
  CommandButtonNone.setControlTipText(ctx.text("Keine mitsenden", "Send none"));
  CommandButtonExit.setCaption(ctx.text("Abbrechen", "Cancel"));
  CommandButtonExit.setControlTipText(ctx.text("Auswahl abbrechen", "Cancel selection"));
  CommandButtonHelp.setCaption(ctx.text("Hilfe", "Help"));
  CommandButtonHelp.setControlTipText(ctx.text("Hilfe", "Help"));
  AddAttachmentsToListBox();
  ctx.state.loading = false;
}

void frmSelectAttachments::AddAttachmentsToListBox() {
  ListBoxAttachments.clear();
  auto addRow = [this](const std::string& shown, const std::string& path, const std::string& name) {
    const int row = ListBoxAttachments.listCount();
    ListBoxAttachments.addItem(shown);
    ListBoxAttachments.setList(row, 1, path);
    ListBoxAttachments.setList(row, 2, name);
  };
  // Records are walked from last to first. Field 2 is the stored path and field 3 the recorded
  // name, and a row is added only when that path exists.
  for (auto record = check_.records.rbegin(); record != check_.records.rend(); ++record) {
    const std::string& path = (*record)[2];
    bool exists = false;
    try {
      // A failing existence check counts as a missing file, so the record is left out instead of
      // stopping the fill.
      exists = !path.empty() && ctx_.platform.shell.fileExists(path);
    } catch (const std::exception&) {
    }
    if (exists) addRow(FileNameOf(path), path, (*record)[3]);
  }
  if (!check_.originalAttachments) return;
  // Attachments are counted from 1, and each index is passed to CheckFile with its copy path in
  // the temporary folder. A row appears only when CheckFile accepts that path, and any exception
  // skips just that attachment.
  for (long i = 1; i <= check_.originalAttachments->Count(); ++i) {
    try {
      Ref<ol::Attachment> attachment = check_.originalAttachments->Item(i);
      if (!IsRealAttachment(ctx_, check_.original, attachment)) continue;
      const std::string path = CopyPathIn(check_.tempFolder, attachment->FileName());
      if (!qb::CheckFile(ctx_, check_, path, i)) continue;
      addRow(attachment->DisplayName(), path, attachment->FileName());
    } catch (const std::exception&) {
    }
  }
}

void frmSelectAttachments::ListBoxAttachments_DblClick() {
  // listIndex is below zero when no row is current, and then nothing is opened.
  const int row = ListBoxAttachments.listIndex();
  if (row < 0) return;
  const std::string path = ListBoxAttachments.list(row, 1);
  // A row of the original's attachments is refreshed first, unless the user edited its copy.
  if (check_.originalAttachments && path.rfind(check_.tempFolder, 0) == 0) {
    // The path begins with the temporary folder, so this row is a copy of an original attachment.
    // The attachment is found by the hidden file-name column, and only the first match is checked.
    for (long i = 1; i <= check_.originalAttachments->Count(); ++i) {
      try {
        if (check_.originalAttachments->Item(i)->FileName() == ListBoxAttachments.list(row, 2)) {
          qb::CheckFile(ctx_, check_, path, i);
          break;
        }
      } catch (const std::exception&) {
      }
    }
  }
  try {
    // Failures to open are ignored, so a double click never raises an error.
    ctx_.platform.shell.open(path);
  } catch (const std::exception&) {
  }
}

void frmSelectAttachments::CheckBoxSelectAll_Click() {
  // Clicks during loading are ignored. Otherwise every row follows the check box: selected when it
  // is ticked and cleared when it is not.
  if (ctx_.state.loading) return;
  for (int row = 0; row < ListBoxAttachments.listCount(); ++row)
    ListBoxAttachments.setSelected(row, CheckBoxSelectAll.value());
}

void frmSelectAttachments::CommandButtonAll_Click() {
  for (int row = 0; row < ListBoxAttachments.listCount(); ++row)
    ListBoxAttachments.setSelected(row, true);
  // Reusing the Selected handler means that an empty list shows the select-first message instead
  // of storing an empty choice.
  CommandButtonSelected_Click();
}

void frmSelectAttachments::CommandButtonSelected_Click() {
  std::string chosen;
  // The hidden path column of each selected row is joined with ";", so two rows with paths a and b
  // give "a;b".
  for (int row : ListBoxAttachments.selectedRows()) {
    if (!chosen.empty()) chosen += ";";
    chosen += ListBoxAttachments.list(row, 1);
  }
  // With nothing selected, the form stays open and the setting keeps its old value.
  if (chosen.empty()) {
    MsgBox(ctx_,
           ctx_.text("Wählen Sie bitte zuerst die gewünschten Anlagen aus der Liste aus.",
                     "Please select the desired attachments from the list first."),
           vbCritical, ctx_.text("Ausgewählte Anlagen mitsenden", "Send selected attachments"));
    return;
  }
  ctx_.settings.set("General", "ChoosenAttachments", chosen);
  unload();
}

void frmSelectAttachments::CommandButtonNone_Click() {
  // The literal "none" marks an explicit empty choice, which differs from a cancel; a cancel
  // leaves the value unchanged.
  ctx_.settings.set("General", "ChoosenAttachments", "none");
  unload();
}

void frmSelectAttachments::CommandButtonExit_Click() {
  ctx_.state.cancel = true;
  unload();
}

void frmSelectAttachments::UserForm_QueryClose(bool&, int closeMode) {
  // Closing by the close box counts as Cancel; other close modes leave the flag alone.
  if (closeMode == vbFormControlMenu) ctx_.state.cancel = true;
}

}  // namespace qb
