#pragma once

#include <string>

#include "engine/AttachmentRecords.h"
#include "host/AddinContext.h"
#include "host/platform/OutlookItems.h"

namespace qb {

// The working values of one reply or forward check, from the start of CheckAttachments to its
// end: the original mail with its attachments and records, and the two temporary folders its
// attachments are looked for and saved in.
struct ReplyCheck {
  std::string action;  // "Reply", "ReplyAll" or "Forward"
  Ref<ol::MailItem> original;
  Ref<ol::Attachments> originalAttachments;
  AttachmentRecords records;
  std::string secureTempFolder;  // the host's folder of opened attachments ("" when unknown)
  std::string tempFolder;        // the add-in's own temporary folder, ends with "/"

  bool forward() const { return action == "Forward"; }
};

}  // namespace qb
