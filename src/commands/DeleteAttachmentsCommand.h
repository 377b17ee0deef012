#pragma once

#include "host/AddinContext.h"
#include "host/platform/OutlookUi.h"

// Deleting every attachment of one mail, with a note of each left in the mail.
namespace qb {

// Works on the mail given, or without one on the first selected item; asks first. With SHIFT
// held embedded attachments go too; with CTRL the Deleted Items folder is emptied instead.
void DeleteAttachments_Click(AddinContext& ctx, const Ref<ol::OutlookItem>& mail);

}  // namespace qb
