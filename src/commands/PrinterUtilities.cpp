/*
 * Reads and sets printers through ctx.platform.printers, turning failures of the print system into
 * empty lists or names instead of letting them escape.
 */
#include "commands/PrinterUtilities.h"

#include "settings/SwapOutRules.h"

namespace qb {

// On any failure of the print system the list is emptied, so the count returned is 0.
int GetPrinterList(AddinContext& ctx, std::vector<std::string>& names) {
  try {
    names = ctx.platform.printers.names();
  } catch (const std::exception&) {
    names.clear();  // no print system: no printers
  }
  return static_cast<int>(names.size());
}

std::string GetPrinters(AddinContext& ctx) {
  std::vector<std::string> names;
  GetPrinterList(ctx, names);
  std::string joined;
  // Example: printers "A" and "B" give "A;B"; no printers give "".
  for (const std::string& name : names) joined += (joined.empty() ? "" : ";") + name;
  return joined;
}

std::string GetDefaultPrinter(AddinContext& ctx) {
  try {
    return ctx.platform.printers.currentPrinter();
  } catch (const std::exception&) {
    return "";
  }
}

void SetPrinter(AddinContext& ctx, const std::string& name) {
  try {
    ctx.platform.printers.setCurrentPrinter(name);
  } catch (const std::exception&) {
    // An unknown printer leaves the current one; printing on it then fails where it is tried.
  }
}

std::string GetPrinterInfo(AddinContext& ctx, const std::string& entry, const std::string& rule) {
  std::string printer;
  try {
    // Reads the rule's printer from its working-copy section; an unreadable setting is treated as
    // empty.
    printer = ctx.settings.get(settings::RuleSection(entry, rule, settings::RuleSet::WorkingCopy),
                               "ReceiveSwapOutTextBoxPrinter");
  } catch (const std::exception&) {
  }
  // Example: a rule without a printer and a default named "P1" give "Print attachments on: P1" in
  // English.
  if (printer.empty()) printer = GetDefaultPrinter(ctx);
  return ctx.text("Anlagen drucken auf: ", "Print attachments on: ") + printer;
}

}  // namespace qb
