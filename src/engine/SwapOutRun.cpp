/*
 * Connects the generic processing run to ProcessItem: each entry point builds a fresh
 * ProcessingRun whose per-mail step is ProcessItem, so folder walks started outside the dialog use
 * the same step. Only StartSwapOut gathers options, and it takes them from the loaded dialog when
 * there is one.
 */
#include "engine/SwapOutRun.h"

#include "engine/ProcessItem.h"
#include "engine/ProcessingRun.h"
#include "engine/frmSwapOut.h"

namespace qb {

RunResult StartSwapOut(AddinContext& ctx, bool saveEmails) {
  ProcessOptions options;
  // dynamic_cast gives null when no form of that name is loaded or it is another type, and that
  // case takes the defaults below.
  if (auto* dialog = dynamic_cast<frmSwapOut*>(ctx.forms.find("frmSwapOut"))) {
    options = dialog->RunOptions(saveEmails);
  } else {
    options.saveEmails = saveEmails;
    options.debug = ctx.settings.getBool("General", "Debug");
    options.scope = RunScope::Selection;
    if (ctx.application) options.explorer = ctx.application->ActiveExplorer();
  }
  return ProcessingRun(ctx, ProcessItem).Start(options);
}

void ProcessMailItems(AddinContext& ctx, const Ref<ol::Folder>& folder, bool withSubFolders,
                      long& count) {
  ProcessingRun(ctx, ProcessItem).ProcessMailItems(folder, withSubFolders, count);
}

void ProcessFolderItems(AddinContext& ctx, const Ref<ol::Folder>& folder, long& count) {
  ProcessingRun(ctx, ProcessItem).ProcessFolderItems(folder, count);
}

void ProcessSubFolderItems(AddinContext& ctx, const Ref<ol::Folder>& folder, long& count) {
  ProcessingRun(ctx, ProcessItem).ProcessSubFolderItems(folder, count);
}

frmSwapOut* ShowFrmSwapOut(AddinContext& ctx, const Ref<ol::Inspector>& inspector,
                           bool contextMenu) {
  return ShowFrmSwapOut(ctx, inspector, ProcessItem, contextMenu);
}

}  // namespace qb
