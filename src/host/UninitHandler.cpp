/*
 * Winds the add-in down by stopping folder watching, dropping the EntryIDs section and temp
 * folder, stopping the timer, closing dialogs and releasing item-window wrappers.
 */
#include "host/UninitHandler.h"

#include "host/ComAddIn.h"
#include "host/IgnoringErrors.h"
#include "host/Lifecycle.h"
#include "host/ResponseTracking.h"
#include "maintenance/TempFolders.h"
#include "monitor/FolderWatchers.h"

namespace qb {

void UninitHandler(ComAddIn& addin) {
  AddinContext& ctx = addin.context();
  IgnoringErrors([&] { StopWatchingFolders(ctx); });
  IgnoringErrors([&] { StopWatchingDeletedItemsFolders(ctx); });
  IgnoringErrors([&] { ctx.settings.removeSection("EntryIDs"); });
  IgnoringErrors([&] { DeleteTempFolder(ctx); });
  // DisableTimer catches its own errors.
  DisableTimer(ctx);
  ctx.errorReporter.reset();
  IgnoringErrors([&] { CloseAllForms(ctx); });
  ctx.rememberedMail.reset();
  addin.releaseInspWraps();
}

}  // namespace qb
