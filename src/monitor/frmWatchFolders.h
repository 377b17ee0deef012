#pragma once

#include "host/AddinContext.h"

// The monitored-folders dialog: which mail folders are watched, the sent-items option and the
// processing delay.
namespace qb {

// Opens the dialog, or brings the open one to the front.
void ShowFrmWatchFolders(AddinContext& ctx);

}  // namespace qb
