#pragma once

#include <string>

#include "host/AddinContext.h"
#include "host/platform/OutlookUi.h"

// The print command: the attachments of one mail, stored files included, on a printer of the
// user's choice.
namespace qb {

// Opens the print dialog for the mail of the item window, or without one for the first item
// selected in the main window. With SHIFT held embedded attachments are offered too.
void PrintAttachments_Click(AddinContext& ctx, const Ref<ol::Inspector>& inspector);

// True, after telling the user, when the mail has nothing to print: no stored file and no
// attachment (embedded ones only with includeEmbedded) other than the info file whose type is
// not a blocked one.
bool NoPrintableAttachments(AddinContext& ctx, const Ref<ol::OutlookItem>& mail,
                            bool includeEmbedded);

// Whether a file name or path has one of the blocked types; such files are never printed, as
// the print action of an executable type would run it.
bool BlockedForPrinting(const std::string& nameOrPath);

}  // namespace qb
