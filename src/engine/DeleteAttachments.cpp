#include <string>

#include "engine/AttachmentComment.h"
#include "engine/AttachmentRecords.h"
#include "engine/DeleteAttachments.h"
#include "engine/ItemTests.h"
#include "engine/SwapOutSteps.h"

namespace qb {

namespace {

bool IsInfoFile(const Ref<ol::Attachment>& attachment) {
  return AsciiLower(attachment->FileName()) == AsciiLower(kInfoFileName);
}

// Removes the attachments from the mail, each recorded as deleted; true when one went.
bool RemoveAttachments(AddinContext& ctx, const Ref<ol::MailItem>& mail,
                       const Ref<ol::Attachments>& attachments, bool includeEmbedded) {
  bool deleted = false;
  for (long i = attachments->Count(); i >= 1; --i) {
    Ref<ol::Attachment> attachment = attachments->Item(i);
    // The info file is the mail's record of what it held; it is rewritten below, not deleted.
    if (IsInfoFile(attachment)) continue;
    if (!includeEmbedded && !IsRealAttachment(ctx, mail, attachment)) continue;
    if (!DeleteAttachment(ctx, attachment, attachment->FileName(), ctx.state.tempFolder)) continue;
    attachment->Delete();
    deleted = true;
  }
  return deleted;
}

}  // namespace

bool DeleteAttachment(AddinContext& ctx, const Ref<ol::Attachment>& attachment,
                      const std::string& name, const std::string& tempFolder) {
  std::int64_t size = 0;
  try {
    size = GetAttachmentSize(ctx, attachment);
  } catch (const std::exception&) {
  }
  try {
    AddAttachmentInfo(ctx, "deleted", tempFolder + name, size, "", name, ctx.state.entry);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool DeleteAttachments(AddinContext& ctx, const Ref<ol::MailItem>& mail,
                       const Ref<ol::Attachments>& attachments, AttachmentRecords& records,
                       bool includeEmbedded) {
  swapout::TempFolder(ctx);
  ctx.state.recordBuffer.clear();
  // No recipient entry decides a deletion; one left from an earlier mail must not be recorded.
  ctx.state.entry.clear();
  bool result = RemoveAttachments(ctx, mail, attachments, includeEmbedded);
  if (!mail->Saved()) mail->Save();
  if (IsDeletedComment(ctx, mail, ctx.state.tempFolder)) return result;
  if (RemoveComment(ctx, mail)) result = true;
  if (!ctx.settings.getBool("Options", "OptionsCheckBoxInsertDeleteComment")) return result;
  for (AttachmentRecord record : records) {
    record[1] = "deleted";
    ctx.state.recordBuffer.push_back(record.line());
  }
  if (!ctx.state.recordBuffer.empty()) {
    InsertComment(ctx, mail, RecordBufferText(ctx.state), GetBodyFormat(ctx, mail));
  }
  return result;
}

}  // namespace qb
