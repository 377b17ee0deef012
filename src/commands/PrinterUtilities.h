#pragma once

#include <string>
#include <vector>

#include "host/AddinContext.h"

// The printers the add-in offers, over the desktop's print system.
namespace qb {

// The printer names joined by ";"; "" when there are none.
std::string GetPrinters(AddinContext& ctx);
// The printer names; returns their count.
int GetPrinterList(AddinContext& ctx, std::vector<std::string>& names);
// The default printer's name; "" when there is none.
std::string GetDefaultPrinter(AddinContext& ctx);
// Makes the printer the one the add-in prints on when it is told to use the default. The choice
// holds for this process only: the desktop's default, shared with other programs, is left as
// the user set it.
void SetPrinter(AddinContext& ctx, const std::string& name);
// "Print attachments on: " and the rule's printer, or the default printer.
std::string GetPrinterInfo(AddinContext& ctx, const std::string& entry, const std::string& rule);

// The printer a rule names when the user is to be asked at print time, in either language.
inline constexpr const char* kAskPrinterGerman = "--- Benutzer fragen ---";
inline constexpr const char* kAskPrinterEnglish = "--- Ask user ---";
inline bool IsAskPrinter(const std::string& printer) {
  return printer == kAskPrinterGerman || printer == kAskPrinterEnglish;
}

}  // namespace qb
