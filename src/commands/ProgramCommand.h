#pragma once

#include "host/AddinContext.h"
#include "host/platform/OutlookUi.h"

// The process button: the processing dialog for the main window, or the one mail of an item
// window processed at once; with CTRL the attachment names go into the mail's text.
namespace qb {

// With an item window it works on that window's mail; without one on the main window (its
// selection, or with SHIFT the first selected mail saved attachment by attachment). An open
// processing dialog comes to the front instead. contextMenu: started from the mail's context
// menu (the dialog opens alike).
void Program_Click(AddinContext& ctx, const Ref<ol::Inspector>& inspector, bool contextMenu);

}  // namespace qb
