/*
 * Holds helpers the per-mail steps share. The temporary folder and the default printer are asked
 * for once and then kept in ctx.state, so later calls answer from there.
 */
#include "engine/SwapOutSteps.h"

#include <cctype>

#include "commands/PrinterUtilities.h"
#include "maintenance/TempFolders.h"
#include "settings/RecipientSettings.h"

namespace qb::swapout {

std::string ReceiveSection(const std::string& entry) {
  return settings::RecipientSection(entry, "ReceiveSettings");
}

bool Contains(const std::string& text, const std::string& part) {
  // An empty part is always found, since find of an empty string gives position 0.
  return text.find(part) != std::string::npos;
}

// " 12 KB" gives 12, "-5" gives -5, and "KB" gives 0 because no digit follows.
long long LeadingNumber(const std::string& text) {
  std::size_t i = text.find_first_not_of(" \t");
  if (i == std::string::npos) return 0;
  const bool negative = text[i] == '-';
  if (negative || text[i] == '+') ++i;
  long long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    if (value > 1'000'000'000'000LL) break;  // far beyond any size a rule means
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

const std::string& TempFolder(AddinContext& ctx) {
  // An empty cached path counts as not yet asked, so an empty answer is asked for again on the
  // next call.
  if (ctx.state.tempFolder.empty()) ctx.state.tempFolder = GetTempFolder(ctx);
  return ctx.state.tempFolder;
}

const std::string& DefaultPrinter(AddinContext& ctx) {
  if (!ctx.state.defaultPrinter) ctx.state.defaultPrinter = GetDefaultPrinter(ctx);
  return *ctx.state.defaultPrinter;
}

}  // namespace qb::swapout
