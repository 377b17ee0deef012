/*
 * Shows a mail's To, CC and BCC headers as one recipient list. Each call reads the current message
 * anew, and edits change a copy of that list and write it back whole, so indexes are 1-based
 * positions in To, then CC, then BCC order.
 */
#include "linux/maildir/MaildirRecipients.h"

#include "host/platform/Error.h"
#include "linux/maildir/Session.h"

namespace qb::maildir {

std::vector<MaildirRecipients::Entry> MaildirRecipients::entries() {
  std::vector<Entry> out;
  const MimeMessage& m = mail_->view();
  for (const MimeAddress& a : m.to()) out.push_back({a, ol::olTo});
  for (const MimeAddress& a : m.cc()) out.push_back({a, ol::olCC});
  for (const MimeAddress& a : m.bcc()) out.push_back({a, ol::olBCC});
  return out;
}

void MaildirRecipients::store(const std::vector<Entry>& list) {
  std::vector<MimeAddress> to, cc, bcc;
  for (const Entry& e : list)
    (e.type == ol::olCC ? cc : e.type == ol::olBCC ? bcc : to).push_back(e.address);
  mail_->mime().setRecipients(to, cc, bcc);
  mail_->markChanged("To");
}

long MaildirRecipients::Count() {
  return static_cast<long>(entries().size());
}

Ref<ol::Recipient> MaildirRecipients::Item(long index) {
  auto list = entries();
  if (index < 1 || index > static_cast<long>(list.size()))
    throw PlatformError(ErrSubscriptOutOfRange, "Subscript out of range: " + std::to_string(index));
  // The recipient gets its own collection over the same mail, so it can write its type back
  // through it.
  auto self = std::make_shared<MaildirRecipients>(mail_);
  return std::make_shared<MaildirRecipient>(self, index, list[static_cast<std::size_t>(index - 1)]);
}

Ref<ol::Recipient> MaildirRecipients::Add(const std::string& nameOrAddress) {
  auto list = entries();
  // A new recipient is always a To entry.
  list.push_back({parseAddress(nameOrAddress), ol::olTo});
  store(list);
  return Item(static_cast<long>(list.size()));
}

void MaildirRecipients::Remove(long index) {
  auto list = entries();
  if (index < 1 || index > static_cast<long>(list.size()))
    throw PlatformError(ErrSubscriptOutOfRange, "Subscript out of range: " + std::to_string(index));
  list.erase(list.begin() + (index - 1));
  store(list);
}

bool MaildirRecipients::ResolveAll() {
  // Resolves only when every address contains '@'; an empty list resolves.
  for (const Entry& e : entries())
    if (e.address.address.find('@') == std::string::npos) return false;
  return true;
}

std::string MaildirRecipient::Name() {
  // Falls back to the address when the header gave no display name.
  return entry_.address.name.empty() ? entry_.address.address : entry_.address.name;
}

void MaildirRecipient::SetType(int type) {
  auto list = owner_->entries();
  // The index is checked against the list as it is now; when it no longer fits, nothing changes.
  if (index_ < 1 || index_ > static_cast<long>(list.size())) return;
  list[static_cast<std::size_t>(index_ - 1)].type = type;
  owner_->store(list);
  entry_.type = type;
}

// There is no address book behind a Maildir store: an entry resolves when it is an address.
bool MaildirRecipient::Resolve() {
  return entry_.address.address.find('@') != std::string::npos;
}

}  // namespace qb::maildir
