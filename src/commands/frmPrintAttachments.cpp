/*
 * A dialog that lists the printable attachments of ctx.rememberedMail and prints the selected rows
 * on the chosen printer. UserForm_Initialize fills the list and then the printer box, and
 * initialising_ keeps the event handlers from acting meanwhile. Files already stored come first,
 * then the attachments still in the mail. Each row holds a shown name, a file path in column 1
 * and, for an attachment still in the mail, its 1-based index in column kIndexColumn. Before such
 * a row is opened or printed, CheckFile writes the attachment to that path in the dialog's own
 * temporary folder, and it reuses an existing copy only when the copy is not older than the mail.
 */
#include "commands/frmPrintAttachments.h"

#include <cctype>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

#include "commands/CommandFunctions.h"
#include "commands/PrintAttachments.h"
#include "commands/PrinterUtilities.h"
#include "engine/AttachmentComment.h"
#include "engine/FileNames.h"
#include "engine/ItemTests.h"
#include "engine/Utf8Text.h"
#include "forms/MessageBox.h"
#include "host/Messages.h"
#include "maintenance/TempFolders.h"

namespace qb {

namespace {

namespace fs = std::filesystem;
using namespace forms;

// A copy older than the mail was left by something else; a newer one may hold the user's
// changes made after opening it from this dialog.
bool copyIsCurrent(const std::string& path, std::time_t mailCreated) {
  // If the write time cannot be read, the copy counts as not current, so the caller deletes it and
  // saves it again.
  std::error_code error;
  const fs::file_time_type written = fs::last_write_time(path, error);
  if (error) return false;
  // The file clock is converted to system time before it is compared with the mail's creation
  // time. Equal times count as current.
  return std::chrono::file_clock::to_sys(written) >=
         std::chrono::system_clock::from_time_t(mailCreated);
}

}  // namespace

frmPrintAttachments::frmPrintAttachments(AddinContext& ctx)
    : forms::Form(ctx.forms, "frmPrintAttachments"),
      ctx_(ctx),
      ListBoxAttachments(add<ListBox>("ListBoxAttachments")),
      CheckBoxSelectAll(add<CheckBox>("CheckBoxSelectAll")),
      LabelPrint(add<Label>("LabelPrint")),
      LabelPrintOn(add<Label>("LabelPrintOn")),
      ComboBoxPrinter(add<ComboBox>("ComboBoxPrinter")),
      CommandButtonPrint(add<CommandButton>("CommandButtonPrint")),
      CommandButtonHelp(add<CommandButton>("CommandButtonHelp")),
      CommandButtonExit(add<CommandButton>("CommandButtonExit")) {
  // The index written to column kIndexColumn lies beyond these two shown columns.
  ListBoxAttachments.setColumnCount(2);
  // Multi selection lets one click print several rows; CheckSelection and the print loop both read
  // selectedRows.
  ListBoxAttachments.setMultiSelect(MultiSelect::Multi);
  ComboBoxPrinter.setStyle(ComboStyle::DropDownList);
  // Esc triggers the Exit button.
  CommandButtonExit.setCancel(true);
  ListBoxAttachments.DblClick.connect([this] { ListBoxAttachments_DblClick(); });
  CheckBoxSelectAll.Click.connect([this] { CheckBoxSelectAll_Click(); });
  ComboBoxPrinter.Change.connect([this] { ComboBoxPrinter_Change(); });
  CommandButtonPrint.Click.connect([this] { CommandButtonPrint_Click(); });
  CommandButtonHelp.Click.connect([this] { CommandButtonHelp_Click(); });
  CommandButtonExit.Click.connect([this] { CommandButtonExit_Click(); });
}

void frmPrintAttachments::UserForm_Initialize() {
  AddinContext& ctx = ctx_;
  // Setting the printer text below raises Change, which would otherwise store "LastPrinter" before
  // the user has chosen anything.
  initialising_ = true;
  setCaption(ctx.text(" Anlagen drucken", " Print Attachments"));
  CheckBoxSelectAll.setCaption(ctx.text("Alle", "All"));
  CheckBoxSelectAll.setAccelerator(ctx.text("l", "A"));
  LabelPrint.setCaption(ctx.text("Bitte wählen Sie die zu druckenden Anlagen aus:",
                                 "Please select the attachments for printing:"));
  LabelPrint.setAccelerator(ctx.text("w", "s"));
  LabelPrintOn.setCaption(ctx.text("Drucken auf:", "Print on:"));
  LabelPrintOn.setAccelerator(ctx.text("a", "o"));
  CommandButtonPrint.setControlTipText(ctx.text("Druck starten", "Start Printing"));
  CommandButtonExit.setControlTipText(ctx.text("Schliessen", "Close"));
  CommandButtonHelp.setControlTipText(ctx.text("Hilfe", "Help"));
  // If listing throws, the rows already added stay in the list.
  try {
    AddAttachmentsToListBox();
  } catch (const std::exception&) {
    // What could be read is listed.
  }
  FillPrinters();
  initialising_ = false;
}

void frmPrintAttachments::FillPrinters() {
  std::vector<std::string> names;
  GetPrinterList(ctx_, names);
  for (const std::string& name : names) ComboBoxPrinter.addItem(name);
  // The last printer used wins over the system default.
  std::string printer = ctx_.settings.get("General", "LastPrinter");
  if (printer.empty()) printer = GetDefaultPrinter(ctx_);
  try {
    // If the name is not in the list, setText throws and the box keeps its state.
    ComboBoxPrinter.setText(printer);
  } catch (const std::exception&) {
    // A printer that is gone is not offered; the user picks another.
  }
  // The tip repeats the full name, which may be cut off in a narrow box.
  ComboBoxPrinter.setControlTipText(ComboBoxPrinter.text());
}

void frmPrintAttachments::AddAttachmentsToListBox() {
  Ref<ol::OutlookItem> mail = ctx_.rememberedMail;
  if (!mail) return;
  const bool includeEmbedded = ctx_.settings.getBool("General", "SHIFT");
  Ref<ol::Attachments> attachments;
  AttachmentRecords records;
  GetAttachments(ctx_, mail, attachments, records, includeEmbedded);
  // The records are walked from the last to the first. Column 2 of a record is the path of the
  // stored file.
  for (auto record = records.rbegin(); record != records.rend(); ++record) {
    const std::string& path = (*record)[2];
    // Rows for stored files get no index, so CheckFile never rewrites them.
    if (path.empty() || BlockedForPrinting(path) || !ctx_.platform.shell.fileExists(path)) continue;
    const int row = ListBoxAttachments.listCount();
    ListBoxAttachments.addItem(FileNameOf(path));
    ListBoxAttachments.setList(row, 1, path);
  }
  // With no attachment collection, only the stored files are listed.
  if (!attachments) return;
  // The collection is 1-based, and that index is what CheckFile later passes to Item.
  for (long i = 1; i <= attachments->Count(); ++i) {
    Ref<ol::Attachment> attachment = attachments->Item(i);
    const std::string fileName = attachment->FileName();
    if (fileName == kInfoFileName || fileName.empty()) continue;
    // Without SHIFT, attachments that IsRealAttachment rejects are skipped.
    if (!includeEmbedded && !IsRealAttachment(ctx_, mail, attachment)) continue;
    if (BlockedForPrinting(fileName)) continue;
    std::string name = attachment->DisplayName();
    const int row = ListBoxAttachments.listCount();
    ListBoxAttachments.addItem(name.empty() ? fileName : name);
    // The new row's path is still unset when CopyPath reads the rows, so its own name does not
    // count as taken.
    ListBoxAttachments.setList(row, 1, CopyPath(fileName));
    ListBoxAttachments.setList(row, kIndexColumn, std::to_string(i));
  }
}

// The path of an attachment's copy in this dialog's folder: its file name, numbered when an
// earlier row took that name.
std::string frmPrintAttachments::CopyPath(const std::string& fileName) {
  // The folder is made once, on the first call. It tries Print1, Print2 and so on: an existing
  // folder returns false with no error and the next number is tried, while a real error throws.
  // For example, if Print1 and Print2 exist, the copies go to "Print3/".
  if (copyFolder_.empty()) {
    const std::string temp = GetTempFolder(ctx_);
    for (int n = 1;; ++n) {
      const std::string folder = temp + "Print" + std::to_string(n);
      std::error_code error;
      if (fs::create_directory(folder, error)) {
        copyFolder_ = folder + "/";
        break;
      }
      if (error) throw fs::filesystem_error("cannot make the folder for copies", folder, error);
    }
  }
  // Names already taken are compared in lower case across the paths of all rows, stored files
  // included.
  std::set<std::string> taken;
  for (int row = 0; row < ListBoxAttachments.listCount(); ++row)
    taken.insert(AsciiLower(FileNameOf(ListBoxAttachments.list(row, 1))));
  std::string name = fileName;
  const std::size_t dot = fileName.find_last_of('.');
  // For "report.pdf" the stem is "report" and the type is ".pdf". A name with no dot, or one like
  // ".profile" whose only dot comes first, keeps the whole name as its stem and has an empty type.
  const std::string stem =
      dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
  const std::string type = stem.size() == fileName.size() ? "" : fileName.substr(stem.size());
  // If "report.pdf" is taken, the next candidate is "report (2).pdf", then "report (3).pdf", until
  // one is free.
  for (int n = 2; taken.count(AsciiLower(name)); ++n)
    name = stem + " (" + std::to_string(n) + ")" + type;
  return copyFolder_ + name;
}

void frmPrintAttachments::CheckFile(const std::string& path, long index) {
  Ref<ol::OutlookItem> mail = ctx_.rememberedMail;
  if (!mail) return;
  Ref<ol::Attachments> attachments = mail->Attachments();
  // With no mail or no attachments, no copy is written.
  if (!attachments || attachments->Count() == 0) return;
  if (ctx_.platform.shell.fileExists(path)) {
    // A current copy is kept, so changes the user made after opening it survive.
    if (copyIsCurrent(path, mail->CreationTime())) return;
    ctx_.platform.shell.deleteFile(path);
  }
  // The index is the 1-based position that AddAttachmentsToListBox stored for this row.
  attachments->Item(index)->SaveAsFile(path);
}

bool frmPrintAttachments::CheckSelection() const {
  // While the dialog fills itself, the selection counts as empty.
  if (initialising_) return false;
  return !ListBoxAttachments.selectedRows().empty();
}

void frmPrintAttachments::ListBoxAttachments_DblClick() {
  try {
    const int row = ListBoxAttachments.listIndex();
    if (row < 0) return;
    const std::string path = ListBoxAttachments.list(row, 1);
    const std::string index = ListBoxAttachments.list(row, kIndexColumn);
    // Only rows with an index are refreshed; a stored file is opened as it is. Any error,
    // including a failed stol, drops the double-click.
    if (!index.empty()) CheckFile(path, std::stol(index));
    ctx_.platform.shell.open(path);
  } catch (const std::exception&) {
  }
}

void frmPrintAttachments::CheckBoxSelectAll_Click() {
  if (initialising_) return;
  // Every row takes the check box's value, so unchecking it clears the whole selection.
  for (int row = 0; row < ListBoxAttachments.listCount(); ++row)
    ListBoxAttachments.setSelected(row, CheckBoxSelectAll.value());
}

void frmPrintAttachments::ComboBoxPrinter_Change() {
  // The tip is updated even during initialisation; only storing the choice waits until the dialog
  // is filled.
  ComboBoxPrinter.setControlTipText(ComboBoxPrinter.text());
  if (initialising_) return;
  try {
    ctx_.settings.set("General", "LastPrinter", ComboBoxPrinter.text());
  } catch (const std::exception&) {
  }
}

void frmPrintAttachments::CommandButtonPrint_Click() {
  AddinContext& ctx = ctx_;
  const std::string printer = ComboBoxPrinter.text();
  if (printer.empty()) {
    MsgBox(ctx, ctx.text("Es ist kein Drucker ausgewählt.", "No printer is selected."), vbCritical);
    return;
  }
  if (!CheckSelection()) {
    MsgBox(ctx,
           ctx.text("Bitte wählen Sie zum Drucken mindestens 1 Analge aus.",
                    "Please select at least 1 attachment for printing."),
           vbCritical);
    return;
  }
  // The printer is checked before the selection, so with neither set only the printer message
  // appears.
  for (int row : ListBoxAttachments.selectedRows()) {
    try {
      const std::string path = ListBoxAttachments.list(row, 1);
      const std::string index = ListBoxAttachments.list(row, kIndexColumn);
      if (!index.empty()) CheckFile(path, std::stol(index));
      // SetPrinter runs for each row whose chosen printer differs from the current default.
      if (printer != GetDefaultPrinter(ctx)) SetPrinter(ctx, printer);
      ctx.platform.printers.printFile(path, printer);
    } catch (const std::exception&) {
      // A file that cannot be printed is left; the others still go.
    }
  }
}

void frmPrintAttachments::CommandButtonHelp_Click() {
  ShowHelp(ctx_, name());
}

void frmPrintAttachments::CommandButtonExit_Click() {
  // The dialog otherwise stays open after printing; only this button or Esc closes it.
  unload();
}

}  // namespace qb
