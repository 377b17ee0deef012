#pragma once

#include <string>

#include "engine/Utf8Text.h"
#include "host/AddinContext.h"

// Small pieces the per-mail steps share.
namespace qb::swapout {

// "Recipients\<entry>\ReceiveSettings".
std::string ReceiveSection(const std::string& entry);
bool Contains(const std::string& text, const std::string& part);
// The leading whole number of a stored text ("100", " 12 KB"); 0 when there is none.
long long LeadingNumber(const std::string& text);
// The private temporary folder of this mail's work, remembered in the state on first need.
const std::string& TempFolder(AddinContext& ctx);
// The desktop's default printer when the mail's work began, asked for when a rule first prints
// (asking the print system for every mail costs a round trip each); put back at the mail's end.
const std::string& DefaultPrinter(AddinContext& ctx);

}  // namespace qb::swapout
