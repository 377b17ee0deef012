/*
 * Runs the delete-attachments button under SecurityOff: it picks the item, collects its
 * attachments with GetAttachments, asks once, deletes them with DeleteAttachments, saves the mail
 * and reports. A step that fails or is refused ends the command without the later ones, so nothing
 * is deleted unasked and nothing is saved or reported after a failed delete.
 */
#include "commands/DeleteAttachmentsCommand.h"

#include "commands/CommandFunctions.h"
#include "commands/CommandItem.h"
#include "engine/AttachmentComment.h"
#include "engine/DeleteAttachments.h"
#include "forms/MessageBox.h"
#include "host/Messages.h"
#include "maintenance/StoreWarning.h"

namespace qb {

namespace {

void NothingToDelete(AddinContext& ctx, const Ref<ol::OutlookItem>& mail) {
  ShowMessage(ctx, mail,
              ctx.text("Keine Anlagen gefunden.\r\n\r\n"
                       "Tipp: Halten Sie die SHIFT-Taste gedrückt, um auch\r\n"
                       "eingebettete Anlagen zu löschen (z. B. Logos etc.).",
                       "No attachments found.\r\n\r\n"
                       "Tip: Hold down the SHIFT key to delete also\r\n"
                       "embedded attachments (e. g. logos etc.)."),
              forms::vbCritical);
}

bool WantsAllDeleted(AddinContext& ctx, const Ref<ol::OutlookItem>& mail, bool includeEmbedded) {
  const char* prompt =
      includeEmbedded
          ? ctx.text(
                "Möchten Sie alle Anlagen inkl. eingebetteter der\r\n"
                "markierten E-Mail wirklich löschen?",
                "Do you really want to delete all attachments incl.\r\n"
                "embedded from the selected e-mail?")
          : ctx.text("Möchten Sie alle Anlagen der markierten E-Mail wirklich löschen?",
                     "Do you really want to delete all attachments from the selected e-mail?");
  // The second button, No, is the default, so Enter alone deletes nothing.
  return ShowMessage(ctx, mail, prompt,
                     forms::vbYesNo + forms::vbExclamation + forms::vbDefaultButton2) ==
         forms::vbYes;
}

}  // namespace

void DeleteAttachments_Click(AddinContext& ctx, const Ref<ol::OutlookItem>& given) {
  try {
    // Declared first so its destructor turns security back on at every exit, including the early
    // returns and a caught exception.
    SecurityOff security(ctx);
    // CTRL is checked before any item is needed, so emptying the trash works with nothing
    // selected.
    if (GetCtrlKey(ctx)) return ExtrasEmptyTrash(ctx, nullptr);
    Ref<ol::OutlookItem> item = given ? given : FirstSelectedItem(ctx);
    if (!item) {
      MsgBox(ctx,
             ctx.text("Bitte markieren Sie zum Löschen von Anlagen eine E-Mail.",
                      "To delete attachments please select an e-mail."),
             forms::vbCritical);
      return;
    }
    const bool includeEmbedded = GetShiftKey(ctx);
    auto mail = std::dynamic_pointer_cast<ol::MailItem>(item);
    Ref<ol::Attachments> attachments;
    AttachmentRecords records;
    // A non-mail item and a mail whose attachments cannot be gathered both get the no-attachments
    // message with the SHIFT tip.
    if (!mail || !GetAttachments(ctx, mail, attachments, records, includeEmbedded))
      return NothingToDelete(ctx, item);
    if (!WantsAllDeleted(ctx, mail, includeEmbedded)) return;
    if (!DeleteAttachments(ctx, mail, attachments, records, includeEmbedded)) return;
    // The save is skipped when the mail reports no unsaved changes.
    if (!mail->Saved()) mail->Save();
    ShowMessage(ctx, mail, ctx.text("Anlagen wurden gelöscht.", "Attachments were deleted."),
                forms::vbInformation);
  } catch (const std::exception&) {
    // A button's command ends quietly; the user can start it again.
  }
}

}  // namespace qb
