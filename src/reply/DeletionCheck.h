#pragma once

#include "engine/AttachmentRecords.h"
#include "host/AddinContext.h"

// The deletion check: a mail deleted with swapped-out attachments offers to delete their stored
// files from the disk as well.
namespace qb {

// The mail's records whose stored file still exists below the filing folders and that were not
// merely copied; true when there is one. sharedFiles is set when one of them is "linked" or
// "replaced" (other mails may use its file too).
bool CheckDeleteAttachments(AddinContext& ctx, const Ref<ol::OutlookItem>& mail,
                            AttachmentRecords& records, bool& sharedFiles);
// Asks whether to delete the files, and a second time about shared ones; false when the user
// keeps them. deleteShared tells whether the shared files go too.
bool GetUserConfirmation(AddinContext& ctx, bool sharedFiles, bool& deleteShared);
// Moves the records' stored files to the trash (shared ones only with deleteShared), without a
// question, and empties the list.
void DeleteSwappedOutAttachments(AddinContext& ctx, AttachmentRecords& records, bool deleteShared);

}  // namespace qb
