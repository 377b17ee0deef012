/*
 * Fills the hooks the Qt mail views call back into the host. These are a Maildir part's content
 * id, the host shell for links, and an AttachmentOpener that writes to a "quillbox" directory in
 * the user's generic cache location.
 */
#include "HostMailServices.h"

#include <QStandardPaths>

#include "linux/maildir/AttachmentOpener.h"
#include "linux/maildir/MaildirAttachments.h"

namespace qb::app {

qt::MailViewHooks mailViewHooks(HostProgram& host) {
  qt::MailViewHooks hooks;
  hooks.contentId = [](ol::Attachment& attachment) -> std::string {
    auto* part = dynamic_cast<maildir::MaildirAttachment*>(&attachment);
    // Attachments that are not Maildir parts have no content id and answer an empty string.
    return part ? part->info().contentId : std::string();
  };
  hooks.openLink = [&host](const std::string& url) { host.shell().open(url); };
  hooks.openAttachment = [&host](ol::Attachment& attachment) {
    const std::filesystem::path cache =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation).toStdString();
    maildir::AttachmentOpener(host.registry(), host.shell(), host.application().Version(),
                              cache / "quillbox")
        .open(attachment);
  };
  return hooks;
}

}  // namespace qb::app
