/*
 * Offers, when a mail with swapped-out attachments is deleted, to delete their stored files as
 * well. The calls go in order: CheckDeleteAttachments collects the qualifying records,
 * GetUserConfirmation asks, then DeleteSwappedOutAttachments moves files to the trash. The records
 * list is passed from first to last.
 */
#include "reply/DeletionCheck.h"

#include "engine/AttachmentComment.h"
#include "forms/MessageBox.h"
#include "host/IgnoringErrors.h"
#include "host/Messages.h"
#include "reply/AttachmentFolders.h"

namespace qb {

using forms::vbDefaultButton2;
using forms::vbExclamation;
using forms::vbQuestion;
using forms::vbYes;
using forms::vbYesNo;

namespace {

// Record field indexes: the action word and the stored file's path.
constexpr std::size_t kAction = 1, kPath = 2;

// Files other mails may also use, so they need the second question.
bool isShared(const AttachmentRecord& record) {
  return record[kAction] == "linked" || record[kAction] == "replaced";
}

}  // namespace

bool CheckDeleteAttachments(AddinContext& ctx, const Ref<ol::OutlookItem>& mail,
                            AttachmentRecords& records, bool& sharedFiles) {
  // Reset first, so a false return leaves an empty list and no shared flag.
  sharedFiles = false;
  records.clear();
  Ref<ol::Attachments> attachments;
  AttachmentRecords all;
  try {
    // Its return value is not used; only a throw ends the check with false.
    GetAttachments(ctx, mail, attachments, all, false);
  } catch (const std::exception&) {
    return false;
  }
  for (const AttachmentRecord& record : all) {
    if (record[kAction] == "copied" || record[kPath].empty()) continue;
    bool exists = false;
    // A failing existence test counts as a missing file.
    IgnoringErrors([&] { exists = ctx.platform.shell.fileExists(record[kPath]); });
    // The records travel inside the mail: a received one may name any file on this machine.
    // Only files below the filing folders are offered for deletion.
    if (!exists || !IsTrustedStoredFile(ctx, record[kPath])) continue;
    if (isShared(record)) sharedFiles = true;
    records.push_back(record);
  }
  return !records.empty();
}

bool GetUserConfirmation(AddinContext& ctx, bool sharedFiles, bool& deleteShared) {
  deleteShared = false;
  const std::string title =
      ctx.text("E-Mail mit Anlagen löschen", "Delete e-mail with attachments");
  std::string first = ctx.text(
      "Die E-Mail enthält noch ausgelagerte Anlagen!\r\n"
      "Sollen die Anlagen von der Festplatte gelöscht werden?",
      "The e-mail contains swapped out attachments!\r\nDo you want to delete them from the disk?");
  // The default button is No, so pressing Enter keeps the files.
  if (MsgBox(ctx, first, vbYesNo + vbQuestion + vbDefaultButton2, title) != vbYes) return false;
  if (!sharedFiles) return true;
  std::string second = ctx.text(
      "Vorsicht: Anlagen dieser E-Mail könnten noch von anderen E-Mails in Verwendung sein!\r\n"
      "Sie sollten diese daher nur dann löschen, wenn Sie sicher sind, dass\r\n"
      "Sie diese wirklich nicht mehr benötigen.\r\n"
      "Sollen die diese Anlagen auch von der Festplatte gelöscht werden?",
      "Attention: This e-mail contains attachments which may be used from other e-mails too!\r\n"
      "You should delete them only if you are sure that you will no longer need them.\r\n"
      "Do you want to delete this attachments them from the disk too?");
  // A No here still returns true, so the unshared files go and the shared ones stay.
  deleteShared = MsgBox(ctx, second, vbYesNo + vbExclamation + vbDefaultButton2, title) == vbYes;
  return true;
}

void DeleteSwappedOutAttachments(AddinContext& ctx, AttachmentRecords& records, bool deleteShared) {
  for (const AttachmentRecord& record : records) {
    if (isShared(record) && !deleteShared) continue;
    IgnoringErrors([&] {
      // Tested again at deletion time, and each file's errors are ignored, so one failure does not
      // stop the others.
      if (ctx.platform.shell.fileExists(record[kPath]) && IsTrustedStoredFile(ctx, record[kPath]))
        ctx.platform.shell.moveToTrash(record[kPath]);
    });
  }
  records.clear();
}

}  // namespace qb
