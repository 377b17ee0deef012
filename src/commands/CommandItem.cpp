/*
 * Gives the manual commands their shared pieces: which item a command works on, scoped guards that
 * switch host security off and hold the SHIFT setting for one run, and the checks that stop a
 * command on a mail.
 */
#include "commands/CommandItem.h"

#include "commands/CommandFunctions.h"
#include "engine/ItemTests.h"
#include "forms/MessageBox.h"
#include "host/Lifecycle.h"

namespace qb {

SecurityOff::SecurityOff(AddinContext& ctx) : ctx_(ctx) {
  SetSecurity(ctx_, "Off");
}

// Errors are swallowed because the destructor also runs while an exception unwinds, and throwing
// then would end the program.
SecurityOff::~SecurityOff() {
  try {
    SetSecurity(ctx_, "On");
  } catch (const std::exception&) {
  }
}

ShiftForCommand::ShiftForCommand(AddinContext& ctx, bool shift) : ctx_(ctx) {
  ctx_.settings.setBool("General", "SHIFT", shift);
}

ShiftForCommand::~ShiftForCommand() {
  try {
    ctx_.settings.setBool("General", "SHIFT", false);
  } catch (const std::exception&) {
  }
}

Ref<ol::OutlookItem> FirstSelectedItem(AddinContext& ctx) {
  auto explorer = ctx.application ? ctx.application->ActiveExplorer() : nullptr;
  if (!explorer) return nullptr;
  auto selection = explorer->Selection();
  // Host collections count from 1; an empty selection gives nullptr.
  return selection && selection->Count() > 0 ? selection->Item(1) : nullptr;
}

Ref<ol::OutlookItem> CommandItem(AddinContext& ctx, const Ref<ol::Inspector>& inspector) {
  if (inspector) return inspector->CurrentItem();
  return FirstSelectedItem(ctx);
}

bool StopsForMail(AddinContext& ctx, const Ref<ol::OutlookItem>& item) {
  // A non-mail stops here, before SensitivityMail can ask the user anything.
  if (!std::dynamic_pointer_cast<ol::MailItem>(item)) return true;
  if (SensitivityMail(ctx, item, true)) return true;
  return IsSignedMail(ctx, item);
}

void NoAttachmentsFound(AddinContext& ctx, const Ref<ol::OutlookItem>& mail) {
  ShowMessage(ctx, mail, ctx.text("Keine Anlagen gefunden.", "No attachments found."),
              forms::vbCritical);
}

}  // namespace qb
