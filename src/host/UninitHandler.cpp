#include "host/ComAddIn.h"
#include "host/Lifecycle.h"
#include "host/ResponseTracking.h"
#include "maintenance/TempFolders.h"
#include "monitor/FolderWatchers.h"

namespace qb {
namespace {

template <class Step>
void ignoringErrors(Step&& step) {
  try {
    step();
  } catch (const std::exception&) {
    // Winding down goes on whatever one step met.
  }
}

}  // namespace

void UninitHandler(ComAddIn& addin) {
  AddinContext& ctx = addin.context();
  ignoringErrors([&] { StopWatchingFolders(ctx); });
  ignoringErrors([&] { StopWatchingDeletedItemsFolders(ctx); });
  ignoringErrors([&] { ctx.settings.removeSection("EntryIDs"); });
  ignoringErrors([&] { DeleteTempFolder(ctx); });
  DisableTimer(ctx);
  ctx.errorReporter.reset();
  ignoringErrors([&] { CloseAllForms(ctx); });
  ctx.rememberedMail.reset();
  addin.releaseInspWraps();
}

}  // namespace qb
