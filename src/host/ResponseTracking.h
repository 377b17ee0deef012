#pragma once

#include <chrono>
#include <string>

#include "host/AddinContext.h"
#include "host/platform/OutlookItems.h"

namespace qb {

// New replies and forwards are handled shortly after the host has built them, from a one-shot
// timer: the host fills a response in several steps, and only after the event that announced it
// has finished is it complete. SaveAction marks the response; the timer's tick handles every
// marked mail in the open item windows once.

// Marks a new response with "QuillboxCheck" = "New", its action and its recipient text; with a
// source mail, remembers that as the original. False (and no mark) while Shift is held.
bool SaveAction(AddinContext& ctx, const Ref<ol::MailItem>& response,
                const Ref<ol::MailItem>& source, const std::string& action);

// Starts the one timer; false when one is already pending or it cannot start.
bool EnableTimer(AddinContext& ctx, std::chrono::milliseconds interval);
void DisableTimer(AddinContext& ctx);
// The tick: stops the timer, then hands each marked mail of an open item window, mark removed,
// to the reply and forward handling.
void CheckInspectors(AddinContext& ctx);

// Reads and removes a mail's mark: false when it carries none. A forward's recipients are its
// current ones, as the user may have changed them since it was marked.
bool GetProperties(AddinContext& ctx, const Ref<ol::MailItem>& mail, std::string& recipients,
                   std::string& action);

}  // namespace qb
