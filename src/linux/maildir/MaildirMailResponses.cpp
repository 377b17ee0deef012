/*
 * Makes replies and forwards as new drafts: respond creates an unsaved mail for the Drafts folder
 * of this mail's store and fills in the subject, recipients, a quote and, for forwards, the
 * attachments. It then raises the item event, whose handler may cancel, in which case nullptr is
 * returned.
 */
#include <cstdint>

#include "host/platform/OutlookFolders.h"
#include "linux/maildir/MaildirMailItem.h"
#include "linux/maildir/Session.h"

// New replies and forwards of a mail, with their events.
namespace qb::maildir {

namespace fs = std::filesystem;

namespace {

// A name from a mail never leaves the folder it is meant for.
std::string safeFileName(std::string name) {
  // Turning '/' into '_' keeps the name one path component: "a/b.txt" becomes "a_b.txt".
  for (char& c : name)
    if (c == '/') c = '_';
  // An empty name, "." or ".." would name a directory, so it becomes "attachment".
  if (name.empty() || name == "." || name == "..") name = "attachment";
  return name;
}

}  // namespace

Ref<ol::MailItem> MaildirMailItem::Reply() {
  return respond("RE: ", true, false, events_.Reply);
}
Ref<ol::MailItem> MaildirMailItem::ReplyAll() {
  return respond("RE: ", true, true, events_.ReplyAll);
}
Ref<ol::MailItem> MaildirMailItem::Forward() {
  return respond("FW: ", false, false, events_.Forward);
}

Ref<ol::MailItem> MaildirMailItem::respond(const std::string& prefix, bool toSender, bool toAll,
                                           Signal<Ref<ol::OutlookItem>, bool&>& event) {
  Ref<Session> s = session();
  Ref<Store> store = store_ ? store_ : s->defaultStore();
  auto response =
      MaildirMailItem::create(session_, store, store->defaultFolder(ol::olFolderDrafts));
  const MimeMessage& source = view();
  MimeMessage& target = response->mime();
  target.setSubject(prefix + source.subject());
  std::vector<MimeAddress> to, cc;
  // Reply and ReplyAll start with the sender; ReplyAll also adds the original To list and takes
  // over its CC; Forward leaves every list empty.
  if (toSender) to.push_back(source.from());
  if (toAll) {
    for (const MimeAddress& a : source.to()) to.push_back(a);
    cc = source.cc();
  }
  target.setRecipients(to, cc, {});
  std::string quote = "\n\n-----Original Message-----\nFrom: " + SenderName() + "\nTo: " + To() +
                      "\nSubject: " + source.subject() + "\n\n" + Body();
  target.setTextBody(quote);
  std::string messageId = source.header("Message-ID");
  if (toSender && !messageId.empty()) target.setHeader("In-Reply-To", messageId);
  if (!toSender) {
    // A forward carries the attachments along, as Outlook's does.
    auto list = source.attachments();
    for (std::size_t i = 0; i < list.size(); ++i) {
      // Each attachment passes through a scratch file in a directory keyed by the response's
      // address, with one subdirectory per index, so equal file names never collide; the copy is
      // removed once added.
      fs::path dir =
          s->scratchDir() / std::to_string(reinterpret_cast<std::uintptr_t>(response.get()));
      fs::create_directories(dir / std::to_string(i));
      fs::path copy = dir / std::to_string(i) / safeFileName(list[i].fileName);
      source.saveAttachment(i, copy);
      target.addAttachment(copy, i, list[i].fileName);
      fs::remove(copy);
    }
  }
  bool cancel = false;
  event.emit(response, cancel);
  return cancel ? nullptr : response;
}

}  // namespace qb::maildir
