#pragma once

#include <string>

#include "host/AddinContext.h"
#include "host/platform/OutlookUi.h"

// What the manual commands share: the item a command works on, the security bracket around its
// work, the modifier keys it hands to the engine, and the stops every command on a mail makes.
namespace qb {

// The host's security prompts stay off for the command's whole work, however it ends.
class SecurityOff {
 public:
  explicit SecurityOff(AddinContext& ctx);
  ~SecurityOff();
  SecurityOff(const SecurityOff&) = delete;
  SecurityOff& operator=(const SecurityOff&) = delete;

 private:
  AddinContext& ctx_;
};

// Holds "General" "SHIFT" for the engine while a command runs and puts it back to "False"
// however the command ends, so a later run does not take embedded attachments for wanted.
class ShiftForCommand {
 public:
  ShiftForCommand(AddinContext& ctx, bool shift);
  ~ShiftForCommand();
  ShiftForCommand(const ShiftForCommand&) = delete;
  ShiftForCommand& operator=(const ShiftForCommand&) = delete;

 private:
  AddinContext& ctx_;
};

// The first item selected in the active main window; nullptr when there is none.
Ref<ol::OutlookItem> FirstSelectedItem(AddinContext& ctx);
// The item of the item window, or without one the first selected item of the main window.
Ref<ol::OutlookItem> CommandItem(AddinContext& ctx, const Ref<ol::Inspector>& inspector);

// True when the command must leave the mail alone: a personal or private mail the user does not
// want processed (asked), a signed or encrypted mail, or an item that is no mail.
bool StopsForMail(AddinContext& ctx, const Ref<ol::OutlookItem>& item);

// "No attachments found." about the mail (error icon); with the tip about the SHIFT key for
// the commands that take embedded attachments with it.
void NoAttachmentsFound(AddinContext& ctx, const Ref<ol::OutlookItem>& mail);

}  // namespace qb
