/*
 * Small queries about a mail: its recipient text, whether it still carries the check mark, whether
 * the add-in saved it, and whether Word edits it.
 */
#include "reply/ReplyForward.h"

namespace qb {

std::string GetRecipients(AddinContext&, const Ref<ol::MailItem>& mail) {
  std::string text = mail->To();
  // The ";" makes a single-named To line with several recipients read as several.
  if (mail->Recipients()->Count() >= 2) text += ";";
  return text;
}

bool MailIsProcessed(AddinContext&, const Ref<ol::MailItem>& mail) {
  try {
    auto check = mail->UserProperties()->Find("QuillboxCheck");
    // A missing property or an empty value both mean processed.
    return !check || check->Value().empty();
  } catch (const std::exception&) {
    return true;  // a mail whose properties cannot be read is not handled again
  }
}

bool IsProgramMail(AddinContext& ctx, const Ref<ol::OutlookItem>& mail) {
  const std::string entryId = mail->EntryID();
  return !entryId.empty() && !ctx.settings.get("EntryIDs", entryId).empty();
}

bool IsWordEditorWindow(const Ref<ol::Inspector>& inspector) {
  return inspector && inspector->EditorType() == ol::olEditorWord && inspector->IsWordMail();
}

bool WordIsEditor(AddinContext& ctx, const Ref<ol::MailItem>& mail) {
  // Above version 11 the answer is true without looking at the mail.
  if (ctx.state.hostMajorVersion > 11) return true;
  return mail && IsWordEditorWindow(mail->GetInspector());
}

}  // namespace qb
