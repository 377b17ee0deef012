#pragma once

#include <string>

#include "engine/AttachmentRecords.h"
#include "host/AddinContext.h"

// Bringing swapped-out attachments back from disk into their mail.
namespace qb {

// ReAttach, then the comment and info file removed when it worked.
bool ReplaceLinksByAttachments(AddinContext& ctx, const Ref<ol::MailItem>& mail,
                               AttachmentRecords& records, bool onlyChanged);
// Adds the stored files of the records back to the mail; true when it then holds a real
// attachment other than the info file. The records are emptied.
bool ReAttach(AddinContext& ctx, const Ref<ol::MailItem>& mail, AttachmentRecords& records,
              bool onlyChanged);
// Finds a stored file, also in moved folders ("SearchPathes") or by asking; on true `path`
// holds where it was found.
bool FindAttachment(AddinContext& ctx, std::string& path, bool ignoreMissing);
// A copy of the stored file under `name` in the private temporary folder; "" on failure.
std::string GetTempFile(AddinContext& ctx, const std::string& storedPath, const std::string& name);
// Removes a temporary copy for good; it never was the user's file.
void DeleteTempFile(const std::string& path);

}  // namespace qb
