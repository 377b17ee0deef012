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
// Makes the printer the desktop's default.
void SetPrinter(AddinContext& ctx, const std::string& name);
// "Print attachments on: " and the rule's printer, or the default printer.
std::string GetPrinterInfo(AddinContext& ctx, const std::string& entry, const std::string& rule);

}  // namespace qb
