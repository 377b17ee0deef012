/*
 * Declares the recipient collection of a maildir mail and the single recipient it hands out. The
 * collection works through the mail item it holds: entries() reads the address lines as Entry
 * values and store() writes them back. A recipient keeps its owner, its place in the list and its
 * own copy of its Entry.
 */
#pragma once

#include "host/platform/OutlookItems.h"
#include "linux/maildir/MaildirMailItem.h"

namespace qb::maildir {

// The To, Cc and Bcc lines of a mail as one list, in that order.
class MaildirRecipients : public ol::Recipients {
 public:
  explicit MaildirRecipients(Ref<MaildirMailItem> mail) : mail_(std::move(mail)) {}

  long Count() override;
  Ref<ol::Recipient> Item(long index) override;
  Ref<ol::Recipient> Add(const std::string& nameOrAddress) override;
  void Remove(long index) override;
  bool ResolveAll() override;

  struct Entry {
    MimeAddress address;
    int type;
  };
  std::vector<Entry> entries();
  void store(const std::vector<Entry>& entries);

 private:
  Ref<MaildirMailItem> mail_;
};

class MaildirRecipient : public ol::Recipient {
 public:
  MaildirRecipient(Ref<MaildirRecipients> owner, long index, MaildirRecipients::Entry entry)
      : owner_(std::move(owner)), index_(index), entry_(std::move(entry)) {}

  std::string Name() override;
  std::string Address() override { return entry_.address.address; }
  int Type() override { return entry_.type; }
  void SetType(int type) override;
  bool Resolve() override;
  // Deletes by place through the owner, so the index must still point at this entry when Delete
  // runs.
  void Delete() override { owner_->Remove(index_); }

 private:
  Ref<MaildirRecipients> owner_;
  long index_;
  MaildirRecipients::Entry entry_;
};

}  // namespace qb::maildir
