#pragma once

#include "host/AddinContext.h"

// The data-file clean-up's work on the stores it warned about.
namespace qb {

// Deletes the attachments of every mail of the folder that has any, with a progress window.
void DeleteSentItems(AddinContext& ctx, const Ref<ol::Folder>& folder);
// For every store of the data-file warning: the attachments of its Sent Items go
// (processSent), its Deleted Items are emptied (emptyTrash).
void ProcessSentItems(AddinContext& ctx, bool processSent, bool emptyTrash);

}  // namespace qb
