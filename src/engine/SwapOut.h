#pragma once

#include <string>

#include "host/AddinContext.h"

// The swap-out of one mail: the recipient entry, its rules and their actions.
namespace qb {

// Swaps out the attachments of one mail; true when the mail was changed. The mail's error
// entries are added to the run's error text and given in errorText.
bool SwapOut(AddinContext& ctx, const Ref<ol::MailItem>& mail, bool automatic,
             std::string& errorText, bool& manualSave);

}  // namespace qb
