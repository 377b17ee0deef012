#pragma once

#include <string>

#include "host/AddinContext.h"
#include "host/platform/OutlookUi.h"

// Writing the names of a mail's attachments into its text at the cursor.
namespace qb {

// The text the template of the current language makes of the names: "%n" becomes the names,
// " ENTER" a line break (and then it also parts the names); for several names without a single
// attachment given, "attachment " and the like take their plural.
std::string AttachmentsNameText(AddinContext& ctx, const std::string& names, bool plural);

// Puts the names of the window's mail's attachments (of `attachment` alone when given: the
// one just added) on the clipboard and pastes them at the cursor of the window. An attachment
// whose text the writer already typed before the quoted mail is not inserted again.
void InsertAttachmentsName_Click(AddinContext& ctx, const Ref<ol::Inspector>& inspector,
                                 const Ref<ol::Attachment>& attachment);

}  // namespace qb
