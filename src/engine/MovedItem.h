#pragma once

#include <string>

#include "host/AddinContext.h"

// Moving a mail to the folder its recipient entry names.
namespace qb {

// The mail at its new place when the entry moves mails (asking for a mail folder while the
// target is a store's root), or the mail unchanged: with ignoreOptions, for a mail of a Sent
// Items folder the entry keeps, or when it is in the target already.
Ref<ol::MailItem> GetMovedItem(AddinContext& ctx, const Ref<ol::MailItem>& mail,
                               const std::string& profile, bool ignoreOptions);

}  // namespace qb
