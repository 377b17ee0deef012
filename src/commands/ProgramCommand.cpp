#include "commands/ProgramCommand.h"

#include "commands/CommandFunctions.h"
#include "commands/CommandItem.h"
#include "commands/InsertAttachmentsName.h"
#include "engine/AttachmentComment.h"
#include "engine/ShowErrors.h"
#include "engine/SwapOut.h"
#include "engine/SwapOutRun.h"
#include "forms/MessageBox.h"
#include "forms/WindowFlags.h"
#include "host/Lifecycle.h"
#include "reply/ReAttach.h"

namespace qb {

namespace {

// The processing dialog when it is open: brought to the front. False when none is open.
bool SwapOutDialogToFront(AddinContext& ctx) {
  if (ctx.settings.get("General", "frmSwapOut") != forms::kFlagVisible) return false;
  auto it = ctx.modelessForms.find("frmSwapOut");
  if (it == ctx.modelessForms.end() || !it->second || !it->second->loaded()) return false;
  return it->second->show(forms::ShowMode::Modeless);
}

// SHIFT in the main window: the first selected mail's attachments, each saved where the user
// says.
void SaveSelectedManually(AddinContext& ctx) {
  Ref<ol::OutlookItem> item = FirstSelectedItem(ctx);
  if (!item || StopsForMail(ctx, item)) return;
  Ref<ol::Attachments> attachments;
  AttachmentRecords records;
  if (!GetAttachments(ctx, item, attachments, records, true)) return NoAttachmentsFound(ctx, item);
  SwapOut(ctx, std::dynamic_pointer_cast<ol::MailItem>(item), false, true);
}

// The mail of an item window: a mail being written goes to the dialog; a stored one gets its
// swapped-out files back, or, without any, is swapped out by the rules.
void ProcessWindowMail(AddinContext& ctx, const Ref<ol::Inspector>& inspector, bool shift) {
  Ref<ol::OutlookItem> item = inspector->CurrentItem();
  auto mail = std::dynamic_pointer_cast<ol::MailItem>(item);
  if (!mail) return;
  // Read before the tests below, which store a new mail to read its class.
  const bool unsaved = !mail->Saved() || mail->EntryID().empty();
  if (StopsForMail(ctx, mail)) return;
  Ref<ol::Attachments> attachments;
  AttachmentRecords records;
  if (!GetAttachments(ctx, mail, attachments, records, shift)) return NoAttachmentsFound(ctx, mail);
  if (unsaved) {
    ShowFrmSwapOut(ctx, inspector);
  } else if (!records.empty()) {
    ReplaceLinksByAttachments(ctx, mail, records, false);
  } else {
    SwapOutOutcome outcome = SwapOut(ctx, mail, false, false);
    if (outcome.errors.empty()) return;
    if (ShowMessage(ctx, mail, ctx.text("Fehler anzeigen?", "Show errors?"),
                    forms::vbQuestion + forms::vbYesNo) == forms::vbYes) {
      ShowErrors(ctx, outcome.errors);
    }
  }
}

}  // namespace

void Program_Click(AddinContext& ctx, const Ref<ol::Inspector>& inspector, bool /*contextMenu*/) {
  try {
    const bool shift = GetShiftKey(ctx);
    ShiftForCommand heldShift(ctx, shift);
    ctx.settings.setBool("General", "SaveEmails", false);
    SecurityOff security(ctx);
    if (GetCtrlKey(ctx)) return InsertAttachmentsName_Click(ctx, inspector, nullptr);
    if (SwapOutDialogToFront(ctx)) return;
    StartRDOSession(ctx);
    if (inspector) return ProcessWindowMail(ctx, inspector, shift);
    if (shift) return SaveSelectedManually(ctx);
    ShowFrmSwapOut(ctx, nullptr);
  } catch (const std::exception&) {
    // A button's command ends quietly; the user can start it again.
  }
}

}  // namespace qb
