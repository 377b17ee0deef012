/*
 * Runs the save-attachments button. It reads SHIFT and keeps it for the run through
 * ShiftForCommand, clears "General" "SaveEmails", and holds a SecurityOff guard for the rest of
 * the block. It then finds the command's mail and its attachment records, and hands the mail to
 * SwapOut unless nothing is left to save. Any exception ends the command without a message.
 */
#include "commands/SaveAttachmentsCommand.h"

#include "commands/CommandFunctions.h"
#include "commands/CommandItem.h"
#include "engine/AttachmentComment.h"
#include "engine/SwapOut.h"
#include "forms/MessageBox.h"
#include "host/Lifecycle.h"

namespace qb {

namespace {

// Everything is swapped out already: the info file is all the mail still holds.
bool OnlyTheInfoFile(const Ref<ol::Attachments>& attachments, const AttachmentRecords& records) {
  // True only when records exist and the mail's single attachment is the info file. No records, a
  // null collection or a second attachment all give false.
  return !records.empty() && attachments && attachments->Count() == 1 &&
         attachments->Item(1)->FileName() == kInfoFileName;
}

}  // namespace

void SaveAttachments_Click(AddinContext& ctx, const Ref<ol::Inspector>& inspector) {
  try {
    const bool shift = GetShiftKey(ctx);
    ShiftForCommand heldShift(ctx, shift);
    // SaveEmails_Click sets this flag true for its own run, so it is cleared here before the
    // swap-out starts.
    ctx.settings.setBool("General", "SaveEmails", false);
    SecurityOff security(ctx);
    StartRDOSession(ctx);
    Ref<ol::OutlookItem> item = CommandItem(ctx, inspector);
    // A missing item, or one that StopsForMail rejects, ends the command here with no further
    // message from this function.
    if (!item || StopsForMail(ctx, item)) return;
    Ref<ol::Attachments> attachments;
    AttachmentRecords records;
    if (!GetAttachments(ctx, item, attachments, records, shift))
      return NoAttachmentsFound(ctx, item);
    if (OnlyTheInfoFile(attachments, records)) {
      ShowMessage(ctx, item,
                  ctx.text("Keine Anlagen zum Speichern vorhanden.", "No attachments to save."),
                  forms::vbInformation);
      return;
    }
    // dynamic_pointer_cast gives null for an item that is not a MailItem.
    SwapOut(ctx, std::dynamic_pointer_cast<ol::MailItem>(item), false, true);
  } catch (const std::exception&) {
    // A button's command ends quietly; the user can start it again.
  }
}

}  // namespace qb
