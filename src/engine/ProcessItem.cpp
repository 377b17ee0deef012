#include "engine/ProcessItem.h"
#include "engine/AttachmentComment.h"
#include "engine/DeleteAttachments.h"
#include "engine/ItemTests.h"
#include "engine/SwapOut.h"
#include "engine/SwapOutSteps.h"
#include "export/SaveEmails.h"
#include "reply/ReAttach.h"

namespace qb {

namespace {

using swapout::Contains;

// Items the run must not touch: personal mails unless the user allows them, signed mails
// (except when whole mails are saved, which leaves them intact), and everything but mails.
bool Skipped(AddinContext& ctx, const Ref<ol::OutlookItem>& item) {
  if (SensitivityMail(ctx, item, false)) {
    ctx.state.sensitiveSkipped = true;  // the run's summary offers the option then
    return true;
  }
  if (!ctx.state.saveEmails && IsSignedMail(ctx, item)) return true;
  return !Contains(AsciiLower(item->MessageClass()), "ipm.note");
}

void SaveWholeMail(AddinContext& ctx, const Ref<ol::OutlookItem>& item, long& count) {
  if (!SaveEmail(ctx, item, ctx.state.itemWindow)) return;
  ++count;
  if (ctx.settings.get("SaveEmails", "Mode") == "move") item->Delete();
}

bool DeleteAll(AddinContext& ctx, Ref<ol::OutlookItem> item) {
  CheckRTF(ctx, item);
  auto mail = std::dynamic_pointer_cast<ol::MailItem>(item);
  if (!mail) return false;
  const bool includeEmbedded = ctx.settings.getBool("General", "SHIFT") ||
                               ctx.settings.getBool("Settings", "CheckBoxEmbedded");
  Ref<ol::Attachments> attachments;
  AttachmentRecords records;
  if (!GetAttachments(ctx, item, attachments, records, includeEmbedded)) return false;
  return DeleteAttachments(ctx, mail, attachments, records, includeEmbedded);
}

bool RunAction(AddinContext& ctx, const std::string& action, const Ref<ol::MailItem>& mail) {
  if (action == "SwapOut") return SwapOut(ctx, mail, false, false).changed;
  if (action == "Replace") {
    Ref<ol::Attachments> attachments;
    AttachmentRecords records;
    return GetAttachments(ctx, mail, attachments, records, false) &&
           ReplaceLinksByAttachments(ctx, mail, records, false);
  }
  if (action == "Remove") return RemoveComment(ctx, mail);
  if (action == "Delete") return DeleteAll(ctx, mail);
  if (action == "RestoreTxt") return RestoreTxt(ctx, mail);
  return false;
}

}  // namespace

void ProcessItem(AddinContext& ctx, const Ref<ol::OutlookItem>& item, long& count) {
  try {
    if (!item || Skipped(ctx, item)) return;
    if (ctx.state.saveEmails) return SaveWholeMail(ctx, item, count);
    auto mail = std::dynamic_pointer_cast<ol::MailItem>(item);
    // A run carries its own action; the stored one serves the callers outside a run.
    const std::string action =
        ctx.state.runAction.empty() ? ctx.settings.get("Settings", "Action") : ctx.state.runAction;
    if (mail && RunAction(ctx, action, mail)) ++count;
  } catch (const std::exception& error) {
    // One mail that cannot be worked on must not end the run; the summary names it.
    std::string subject;
    try {
      subject = item->Subject();
    } catch (const std::exception&) {
    }
    ctx.state.errorText += std::string(error.what()) + "\r\n" + subject + "\r\n\r\n";
  }
}

}  // namespace qb
