#pragma once

#include "engine/ProcessingRun.h"
#include "engine/frmSwapOut.h"
#include "host/AddinContext.h"

// The processing run and its dialog with the program's own per-mail step, ProcessItem.
namespace qb {

// The run started by the processing dialog's Run button (the loaded "frmSwapOut"); with
// saveEmails the mails are saved instead. Answers what the run did.
RunResult StartSwapOut(AddinContext& ctx, bool saveEmails);

// The walk with ProcessItem as the step, for the callers outside a dialog's run.
void ProcessMailItems(AddinContext& ctx, const Ref<ol::Folder>& folder, bool withSubFolders,
                      long& count);
void ProcessFolderItems(AddinContext& ctx, const Ref<ol::Folder>& folder, long& count);
void ProcessSubFolderItems(AddinContext& ctx, const Ref<ol::Folder>& folder, long& count);

// Opens the processing dialog for the active explorer, or for one item window when an inspector
// is given; a dialog already open comes to the front instead. Answers the open dialog; nullptr
// when it could not open.
// contextMenu: opened from a context menu (in save-e-mails mode it saves the selection alone).
frmSwapOut* ShowFrmSwapOut(AddinContext& ctx, const Ref<ol::Inspector>& inspector,
                           bool contextMenu = false);

}  // namespace qb
