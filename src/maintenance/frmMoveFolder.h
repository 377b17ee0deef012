#pragma once

#include "host/AddinContext.h"

// Moving the attachments folder: the save folder's content goes to a new folder and the links
// of the mails below a chosen Outlook folder are rewritten to point there.
namespace qb {

// Opens the dialog (modeless) for the rule selected in the expert dialog, or for the default
// entry's default rule when that dialog is not open; brings an open one to the front.
void ShowFrmMoveFolder(AddinContext& ctx);

}  // namespace qb
