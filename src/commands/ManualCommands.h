#pragma once

#include "commands/CommandFunctions.h"
#include "commands/DeleteAttachmentsCommand.h"
#include "commands/InsertAttachmentsName.h"
#include "commands/OpenAttachments.h"
#include "commands/PictureView.h"
#include "commands/PrintAttachments.h"
#include "commands/ProgramCommand.h"
#include "commands/SaveAttachmentsCommand.h"
#include "commands/SetupCommand.h"
#include "host/AddinContext.h"
#include "host/platform/OutlookUi.h"

namespace qb {

// The manual attachment commands behind the ribbon, the context menus and the command bars.
// Each receives the item window it was started from, or none for the active explorer's
// selection; each has its own header above.

// Saves mails to disk: opens the processing dialog in save-e-mails mode for the explorer or the
// item window; with Ctrl in an item window, or Shift in the explorer, saves that window's mail
// or the first selected one at once with the last settings.
void SaveEmails_Click(AddinContext& ctx, const Ref<ol::Inspector>& inspector, bool contextMenu);

}  // namespace qb
