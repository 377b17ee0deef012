/*
 * Turns a vCard file into a new, unsaved contact item. The card's first full name and e-mail are
 * read, then a fresh MIME message gets them as subject, From and a two-line text body, with the
 * card file itself attached. OpenVcard places that contact in the default store's contacts folder
 * and opens it in an item window.
 */
#include "linux/maildir/MaildirContactItem.h"

#include <fstream>

#include "host/platform/Error.h"
#include "linux/maildir/MaildirUi.h"
#include "linux/maildir/Session.h"

namespace qb::maildir {

namespace {

struct Card {
  std::string fullName, email;
};

// The first FN and EMAIL of a vCard (2.1, 3.0 or 4.0); parameters before the colon are skipped.
Card readCard(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw PlatformError(ErrFileNotFound, "File not found: " + path.string());
  Card card;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    // The property name ends at the first ';' or ':', so "EMAIL;TYPE=work:a@b" gives name EMAIL
    // and value a@b.
    std::string name = line.substr(0, line.find_first_of(";:"));
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string value = line.substr(colon + 1);
    if (name == "FN" && card.fullName.empty()) card.fullName = value;
    if (name == "EMAIL" && card.email.empty()) card.email = value;
  }
  return card;
}

}  // namespace

Ref<MaildirContactItem> MaildirContactItem::fromVcard(Ref<Session> session, Ref<Store> store,
                                                      std::string folder,
                                                      const std::filesystem::path& path) {
  Card card = readCard(path);
  // There is no file yet (nullopt); the item owns its new MIME and is marked dirty and created
  // now, so saving writes it.
  auto contact = std::make_shared<MaildirContactItem>(std::move(session), std::move(store),
                                                      std::move(folder), std::nullopt);
  contact->mime_ = std::make_shared<MimeMessage>(MimeMessage::createNew());
  contact->ownsMime_ = true;
  contact->created_ = std::time(nullptr);
  contact->dirty_ = true;
  contact->mime().setSubject(card.fullName);
  if (!card.email.empty()) {
    contact->mime().setHeader("From", formatAddress({card.fullName, card.email}));
  }
  contact->mime().setTextBody(card.fullName + "\r\n" + card.email + "\r\n");
  // Attached first, named after the full name, or contact.vcf when the card has none.
  contact->mime().addAttachment(path, 0,
                                card.fullName.empty() ? "contact.vcf" : card.fullName + ".vcf");
  return contact;
}

Ref<ol::Inspector> OpenVcard(Session& session, const std::filesystem::path& card) {
  Ref<Store> store = session.defaultStore();
  auto contact = MaildirContactItem::fromVcard(session.shared_from_this(), store,
                                               store->defaultFolder(ol::olFolderContacts), card);
  return session.inspectors()->Add(contact);
}

}  // namespace qb::maildir
