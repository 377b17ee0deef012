/*
 * Wraps the attachments of a shared mail item. The collection creates a MaildirAttachment for a
 * position on each request, and each object reads its data from the mail at that position when
 * asked.
 */
#pragma once

#include "host/platform/OutlookItems.h"
#include "linux/maildir/MaildirMailItem.h"

namespace qb::maildir {

// One attachment of a mail, by its position when it was fetched (as Outlook's Index).
class MaildirAttachment : public ol::Attachment {
 public:
  MaildirAttachment(Ref<MaildirMailItem> mail, long index)
      : mail_(std::move(mail)), index_(index) {}

  std::string FileName() override;
  std::string DisplayName() override;
  long Index() override { return index_; }
  int Type() override;
  long Size() override;
  Ref<ol::OutlookItem> Parent() override { return mail_; }
  void SaveAsFile(const std::string& path) override;
  void Delete() override;

  // For the extended store access.
  MimeAttachment info();

 private:
  Ref<MaildirMailItem> mail_;
  // Fixed at creation and not adjusted when other attachments are added or removed.
  long index_;
};

class MaildirAttachments : public ol::Attachments {
 public:
  explicit MaildirAttachments(Ref<MaildirMailItem> mail) : mail_(std::move(mail)) {}

  long Count() override;
  Ref<ol::Attachment> Item(long index) override;
  Ref<ol::Attachment> Add(const std::string& source, long position,
                          const std::string& displayName) override;
  void Remove(long index) override;

 private:
  Ref<MaildirMailItem> mail_;
};

}  // namespace qb::maildir
