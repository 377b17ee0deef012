#pragma once

#include "host/platform/OutlookUi.h"

namespace qb::maildir {

// What the user does with the buttons of the host's windows, as the host carries it out.
enum class Response { Reply, ReplyAll, Forward };

// The Reply, Reply All or Forward button on a mail (selected in an explorer or open in an item
// window): the host builds the new mail, raises the original's event and, unless a handler
// cancelled it, shows the new unsaved mail in an item window of its own. nullptr when cancelled.
Ref<ol::MailItem> respond(const Ref<ol::MailItem>& mail, Response kind);

// The Send button of an item window: the item goes to the Outbox and its window closes, unless
// a Send handler cancelled, in which case the window stays open. True when it was sent.
bool sendFromWindow(const Ref<ol::Inspector>& inspector);

}  // namespace qb::maildir
