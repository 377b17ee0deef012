#include "dialogs/SwapOutRulesEditor.h"

namespace qb {

void AddSwapOutRuleControls(AddinContext&, forms::Form&, const std::string&, double, double) {}
void SetLanguageSwapOutRules(AddinContext&, forms::Form&) {}
void SetSwapOutRuleControls(AddinContext&, forms::Form&) {}
void ReceiveSwapOutRulesLoad(AddinContext&, forms::Form&, const std::string&) {}
void CopyRules(AddinContext&, const std::string&, std::string_view) {}
void ReceiveOptionsSaveFolder(AddinContext&, forms::Form&, const std::string&) {}
void ReceiveOptionsSaveVcardsFolder(AddinContext&, forms::Form&, const std::string&) {}
void SendOptionsSentMessageFolder(AddinContext&, forms::Form&, const std::string&) {}

}  // namespace qb
