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
// selection; each has its own header above. Saving e-mails does nothing until it is built.

inline void SaveEmails_Click(AddinContext&, const Ref<ol::Inspector>&, bool /*contextMenu*/) {}

}  // namespace qb
