#pragma once

#include <string>

#include "engine/AttachmentRecords.h"
#include "host/AddinContext.h"

// Deleting attachments from a mail, each recorded as deleted.
namespace qb {

// Removes the mail's real attachments (every one with includeEmbedded) and saves it; the
// comment is rewritten with the mail's former records turned into deleted ones when the user
// wants a note. True when the mail was changed.
bool DeleteAttachments(AddinContext& ctx, const Ref<ol::MailItem>& mail,
                       const Ref<ol::Attachments>& attachments, AttachmentRecords& records,
                       bool includeEmbedded);
// Records one attachment as deleted (path tempFolder + name); the caller removes it. False when
// the record could not be written.
bool DeleteAttachment(AddinContext& ctx, const Ref<ol::Attachment>& attachment,
                      const std::string& name, const std::string& tempFolder);

}  // namespace qb
