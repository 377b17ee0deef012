#pragma once

#include <string>
#include <vector>

#include "host/AddinContext.h"
#include "host/platform/OutlookUi.h"

// Opening what was filed: the last saved attachment, and the folders of a mail's stored files.
namespace qb {

// Opens the attachment saved last ("General" "LastSavedAttachment") with the desktop's
// application for its type, asking first for a blocked type; with CTRL held, or when the file
// is gone, opens its folder in the file manager instead.
void OpenAttachment_Click(AddinContext& ctx);

// Opens the folder of every stored file of the mail, each folder once, in record order; asks
// first when there are four or more.
void OpenAttachmentsFolder_Click(AddinContext& ctx, const Ref<ol::OutlookItem>& mail);

// True when the folders collected so far hold exactly that folder.
bool PathExist(const std::string& folder, const std::vector<std::string>& folders);

}  // namespace qb
