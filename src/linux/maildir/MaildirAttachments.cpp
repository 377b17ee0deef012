/*
 * Serves one mail's attachments by 1-based position. Every read goes through the mail's current
 * view. info() checks the stored index against the list as it is now, so an attachment whose
 * position no longer exists throws Subscript out of range. Changes go to the mail's MIME and are
 * marked as changes to Attachments.
 */
#include "linux/maildir/MaildirAttachments.h"

#include "host/platform/Error.h"
#include "linux/common/WrittenDigests.h"

namespace qb::maildir {

namespace {

[[noreturn]] void outOfRange(long index) {
  throw PlatformError(ErrSubscriptOutOfRange, "Subscript out of range: " + std::to_string(index));
}

}  // namespace

MimeAttachment MaildirAttachment::info() {
  auto list = mail_->view().attachments();
  if (index_ < 1 || index_ > static_cast<long>(list.size())) outOfRange(index_);
  return list[static_cast<std::size_t>(index_ - 1)];
}

std::string MaildirAttachment::FileName() {
  return info().fileName;
}
std::string MaildirAttachment::DisplayName() {
  return info().displayName;
}
int MaildirAttachment::Type() {
  return info().type;
}
long MaildirAttachment::Size() {
  // Called only for its range check before the size is taken.
  info();
  return static_cast<long>(mail_->view().attachmentSize(static_cast<std::size_t>(index_ - 1)));
}

void MaildirAttachment::SaveAsFile(const std::string& path) {
  const MimeAttachment attachment = info();
  const auto at = static_cast<std::size_t>(index_ - 1);
  // Damaged content would be written as if it were the attachment; the caller keeps the
  // attachment where it is instead.
  if (!mail_->view().attachmentDecodesCleanly(at)) {
    // "Bad file mode": the content is not in the form its header names.
    throw PlatformError(ErrBadFileMode, "The attachment \"" + attachment.fileName +
                                            "\" cannot be decoded: its base64 content is damaged");
  }
  // The saved file's digest is remembered when the mail provides a digest store.
  const std::string md5 =
      mail_->view().saveAttachment(at, path, MimeMessage::Copy::No, mail_->noteWritten(path));
  if (linux_::WrittenDigests* digests = mail_->writtenDigests()) digests->remember(path, md5);
}

void MaildirAttachment::Delete() {
  info();
  mail_->mime().removeAttachment(static_cast<std::size_t>(index_ - 1));
  mail_->markChanged("Attachments");
}

long MaildirAttachments::Count() {
  return static_cast<long>(mail_->view().attachments().size());
}

Ref<ol::Attachment> MaildirAttachments::Item(long index) {
  if (index < 1 || index > Count()) outOfRange(index);
  return std::make_shared<MaildirAttachment>(mail_, index);
}

Ref<ol::Attachment> MaildirAttachments::Add(const std::string& source, long position,
                                            const std::string& displayName) {
  long count = Count();
  // Positions outside 1..count append: with two attachments, position 0 or 5 gives 3, while
  // position 2 inserts before the current second.
  long at = position < 1 || position > count ? count + 1 : position;
  mail_->mime().addAttachment(source, static_cast<std::size_t>(at - 1), displayName);
  mail_->markChanged("Attachments");
  auto added = std::make_shared<MaildirAttachment>(mail_, at);
  // The event fires after the change is marked, with an object for the new position.
  mail_->Events().AttachmentAdd.emit(added);
  return added;
}

void MaildirAttachments::Remove(long index) {
  // Going through Item applies the same range check.
  Item(index)->Delete();
}

}  // namespace qb::maildir
