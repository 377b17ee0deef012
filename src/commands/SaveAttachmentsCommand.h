#pragma once

#include "host/AddinContext.h"
#include "host/platform/OutlookUi.h"

// Saving a mail's attachments by hand: each one to a place the user picks.
namespace qb {

// Works on the item window's mail, or without one on the first selected mail; with SHIFT held
// embedded attachments are taken too. Each saved attachment leaves the mail and is listed in
// its attachment comment.
void SaveAttachments_Click(AddinContext& ctx, const Ref<ol::Inspector>& inspector);

}  // namespace qb
