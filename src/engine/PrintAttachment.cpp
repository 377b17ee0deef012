#include <filesystem>
#include <string>
#include <system_error>

#include "commands/CommandFunctions.h"
#include "commands/PrinterUtilities.h"
#include "commands/frmPrinter.h"
#include "engine/AttachmentRecords.h"
#include "engine/FileNames.h"
#include "engine/PrintAttachment.h"
#include "engine/SwapOutSteps.h"
#include "forms/Controls.h"
#include "forms/MessageBox.h"
#include "settings/ListText.h"

namespace qb {

namespace {

using namespace forms;

constexpr const char* kSource = "basSwapOut.PrintAttachment";

// The processing dialog's "Ignore printing rules" lets print actions succeed
// unprinted.
bool PrintingIgnored(AddinContext& ctx) {
  Form* dialog = ctx.forms.find("frmSwapOut");
  if (!dialog) return false;
  auto* box = dynamic_cast<CheckBox*>(dialog->find("CheckBoxIgnorePrintingRules"));
  return box && box->value();
}

// The printer the user picks in the printer dialog; "" when none.
std::string ChoosePrinter(AddinContext& ctx) {
  ctx.settings.setBool("General", "ChoosePrinter", true);
  frmPrinter dialog(ctx);
  dialog.show();
  return ctx.settings.get("General", "Printer");
}

bool Installed(AddinContext& ctx, const std::string& printer) {
  for (const std::string& name : settings::SplitList(GetPrinters(ctx))) {
    if (name == printer) return true;
  }
  return false;
}

// The printer to print on, asking where the rule says so or names a printer
// that is gone;
// "" when there is none (the cancel flag tells whether the user stopped the
// run).
std::string ResolvePrinter(AddinContext& ctx, const Ref<ol::OutlookItem>& mail,
                           std::string printer) {
  if (printer.empty()) printer = swapout::DefaultPrinter(ctx);
  if (IsAskPrinter(printer)) return ChoosePrinter(ctx);
  if (Installed(ctx, printer)) return printer;
  const std::string prompt = ctx.state.german()
                                 ? "Der Drucker \"" + printer + "\" wurde nicht gefunden."
                                 : "The printer \"" + printer + "\" was not found.";
  if (ShowMessage(ctx, mail, prompt, vbOKCancel + vbCritical) == vbCancel) {
    ctx.state.cancel = true;
    return "";
  }
  return ChoosePrinter(ctx);
}

// The stored file when it is there, else a copy of the attachment in the private temporary
// folder (left there; the folder goes at shutdown).
std::string FileToPrint(AddinContext& ctx, const Ref<ol::Attachment>& attachment,
                        const std::string& name, const std::string& folder) {
  // The name comes from the mail: it must not lead out of either folder.
  std::string clean = name;
  InvalidFileName(clean, true);
  if (clean.empty()) clean = "Attachment";
  std::error_code error;
  if (clean == name && !folder.empty() && std::filesystem::is_regular_file(folder + name, error)) {
    return folder + name;
  }
  const std::string copy = swapout::TempFolder(ctx) + clean;
  attachment->SaveAsFile(copy);
  return copy;
}

}  // namespace

bool PrintAttachment(AddinContext& ctx, const Ref<ol::Attachment>& attachment,
                     const std::string& name, const std::string& folder, std::string printer) {
  long line = 10;
  try {
    if (PrintingIgnored(ctx)) return true;
    Ref<ol::OutlookItem> mail = attachment->Parent();
    line = 20;
    if (swapout::DefaultPrinter(ctx).empty()) {
      const char* prompt = ctx.text(
          "Es konnte kein Standarddrucker gefunden werden.\r\n"
          "Um eine Anlage auszudrucken, müssen Sie zunächst einen Drucker "
          "einrichten.",
          "No default printer was found.\r\n"
          "To print an attachment you first have to install a printer.");
      if (ShowMessage(ctx, mail, prompt, vbOKCancel + vbCritical) == vbCancel) {
        ctx.state.cancel = true;
      }
      return false;
    }
    line = 30;
    printer = ResolvePrinter(ctx, mail, printer);
    if (printer.empty()) return false;
    line = 50;
    if (printer != GetDefaultPrinter(ctx)) SetPrinter(ctx, printer);
    line = 60;
    const std::string path = FileToPrint(ctx, attachment, name, folder);
    // The record and the error name the attachment's place by the rule, not the temporary copy
    // that may have been printed instead: that copy is gone after shutdown.
    const std::string recordedPath = folder + name;
    try {
      ctx.platform.printers.printFile(path, printer);
      ctx.platform.eventLoop.processEvents();
    } catch (const std::exception& error) {
      ctx.state.errorText += std::string(error.what()) + "\r\n" + recordedPath + "\r\n\r\n";
      return false;
    }
    line = 70;
    std::error_code sizeError;
    const auto size = std::filesystem::file_size(path, sizeError);
    AddAttachmentInfo(ctx, "printed", recordedPath, sizeError ? 0 : static_cast<std::int64_t>(size),
                      printer, name, ctx.state.entry);
    return true;
  } catch (const std::exception& error) {
    ctx.ReportError(kSource, error, line);
    return false;
  }
}

}  // namespace qb
