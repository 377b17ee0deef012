#pragma once

#include "host/AddinContext.h"

// Which folders and mails a processing run walks.
namespace qb {

// Candidate mails of a folder: with attachments, unless Shift was held at the start or the run
// saves mails.
long GetFolderItems(AddinContext& ctx, const Ref<ol::Folder>& folder);
// The candidates of every mail sub-folder below, skip folders left out with all below them.
long GetSubFolderItems(AddinContext& ctx, const Ref<ol::Folder>& folder);
long GetMailItems(AddinContext& ctx, const Ref<ol::Folder>& folder, bool withSubFolders);
// The view of the folder's candidates, oldest first.
Ref<ol::Items> GetCandidateItems(AddinContext& ctx, const Ref<ol::Folder>& folder);

// A folder whose default item class is mail.
bool IsMailFolder(const Ref<ol::Folder>& folder);
// Folders a run leaves out: named like Deleted Items (7 characters) or Sent Items (5), or
// named as the Outbox, Drafts or Junk E-mail. Errors give false.
bool IsSkipFolder(AddinContext& ctx, const Ref<ol::Folder>& folder);

}  // namespace qb
