#pragma once

#include <filesystem>
#include <string>

#include "linux/maildir/MaildirMailItem.h"

namespace qb::maildir {

// A contact (class 40) in a store's contacts folder. It is kept as a message whose subject is
// the full name, whose From is the first e-mail address and which carries the card as its
// attachment, so every mail tool shows it sensibly.
class MaildirContactItem : public MaildirMailItem, public ol::ContactItem {
 public:
  using MaildirMailItem::MaildirMailItem;

  // A new, unsaved contact from a vCard file, saved into `folder` of `store`.
  static Ref<MaildirContactItem> fromVcard(Ref<Session> session, Ref<Store> store,
                                           std::string folder, const std::filesystem::path& card);

  int Class() override { return ol::olContact; }
  std::string MessageClass() override { return "IPM.Contact"; }
  std::string FullName() override { return Subject(); }
  std::string Email1Address() override { return mime().from().address; }
};

// What the host does when the user opens a .vcf file: the card appears as a new contact in an
// item window, ready to be saved into the default contacts folder.
Ref<ol::Inspector> OpenVcard(Session& session, const std::filesystem::path& card);

}  // namespace qb::maildir
