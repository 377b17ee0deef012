/*
 * Decides whether a mail has anything printable and runs the print command around the print
 * dialog. hasPrintableAttachment checks the stored-file records first and then the live
 * attachments, judging each name through BlockedForPrinting. NoPrintableAttachments wraps that
 * test and tells the user when nothing is left. PrintAttachments_Click accepts only mails and
 * makes that test before the window is minimized. It then shows the modal dialog, with the mail
 * kept in ctx.rememberedMail and the SHIFT choice held.
 */
#include "commands/PrintAttachments.h"

#include <algorithm>
#include <cctype>

#include "commands/CommandFunctions.h"
#include "commands/CommandItem.h"
#include "commands/frmPrintAttachments.h"
#include "engine/AttachmentComment.h"
#include "engine/ItemTests.h"
#include "forms/MessageBox.h"
#include "host/Messages.h"
#include "host/platform/BlockedFileTypes.h"

namespace qb {

namespace {

// Returns true at the first printable candidate. That is a record whose third field is not of a
// blocked type, or an attachment that is not blocked, not the info file, and not embedded while
// includeEmbedded is false. Without an attachments collection only the records count.
bool hasPrintableAttachment(AddinContext& ctx, const Ref<ol::OutlookItem>& mail,
                            bool includeEmbedded) {
  Ref<ol::Attachments> attachments;
  AttachmentRecords records;
  GetAttachments(ctx, mail, attachments, records, includeEmbedded);
  for (const AttachmentRecord& record : records) {
    if (!BlockedForPrinting(record[2])) return true;
  }
  if (!attachments) return false;
  for (long i = 1; i <= attachments->Count(); ++i) {
    Ref<ol::Attachment> attachment = attachments->Item(i);
    const std::string name = attachment->FileName();
    if (name == kInfoFileName) continue;
    if (!includeEmbedded && IsEmbedded(ctx, mail, attachment)) continue;
    if (!BlockedForPrinting(name)) return true;
  }
  return false;
}

}  // namespace

bool BlockedForPrinting(const std::string& nameOrPath) {
  // Keeps what follows the last '/'. With no '/', find_last_of gives npos, and npos + 1 wraps to
  // 0, so the whole string is kept.
  std::string name = nameOrPath.substr(nameOrPath.find_last_of('/') + 1);
  // As the host's opener counts them: "setup.exe." is run as "setup.exe" where it matters.
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  // Example: "dir/Setup.EXE. " trims to "Setup.EXE" and tests "exe". A name without a dot, such as
  // "README", is never blocked.
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string::npos) return false;
  std::string type = name.substr(dot + 1);
  std::transform(type.begin(), type.end(), type.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return IsBlockedFileType(type);
}

bool NoPrintableAttachments(AddinContext& ctx, const Ref<ol::OutlookItem>& mail,
                            bool includeEmbedded) {
  try {
    // Any exception while reading the mail lands in the catch below, so an unreadable mail gets
    // the same message and answer as one without printable attachments.
    if (hasPrintableAttachment(ctx, mail, includeEmbedded)) return false;
  } catch (const std::exception&) {
    // A mail that cannot be read has nothing to print.
  }
  ShowMessage(ctx, mail,
              ctx.text("Keine druckbaren Anlagen gefunden.\r\n\r\n"
                       "Tipp: Halten Sie die SHIFT-Taste gedrückt,\r\n"
                       "um auch eingebettete Anlagen zu drucken.",
                       "No printable attachments found.\r\n\r\n"
                       "Tip: Hold down the SHIFT key to print out\r\n"
                       "also embedded attachments."),
              forms::vbCritical);
  return true;
}

void PrintAttachments_Click(AddinContext& ctx, const Ref<ol::Inspector>& inspector) {
  // Held for the whole command, the dialog included.
  SecurityOff security(ctx);
  try {
    Ref<ol::OutlookItem> item = CommandItem(ctx, inspector);
    if (!item || item->Class() != ol::olMail) {
      MsgBox(ctx,
             ctx.text("Das Drucken von Anlagen funktioniert nur mit E-Mails.",
                      "Printing attachments works only with e-mails."),
             forms::vbCritical);
      return;
    }
    // The mail is stored in the context before the dialog opens; the dialog itself is built from
    // the context alone.
    ctx.rememberedMail = item;
    const bool includeEmbedded = GetShiftKey(ctx);
    // Tested before MinimizeWindow, so a mail with nothing to print ends the command with its
    // window left as it was.
    if (NoPrintableAttachments(ctx, item, includeEmbedded)) return;
    MinimizeWindow(ctx, inspector);
    try {
      ShiftForCommand shift(ctx, includeEmbedded);
      frmPrintAttachments dialog(ctx);
      dialog.show(forms::ShowMode::Modal);
    } catch (const std::exception&) {
      // The window comes back below whatever the dialog met.
    }
    RestoreWindow(ctx);
  } catch (const std::exception&) {
    // The command ends quietly; the user can start it again.
  }
}

}  // namespace qb
