#include "commands/CommandFunctions.h"
#include "commands/ManualCommands.h"
#include "engine/ItemTests.h"
#include "engine/SwapOutRun.h"
#include "export/SaveEmails.h"
#include "host/Lifecycle.h"

namespace qb {
namespace {

// The mail the shortcut saves at once, with the last settings: the item window's mail (Ctrl),
// or the first mail selected in the explorer (Shift).
Ref<ol::OutlookItem> shortcutMail(AddinContext& ctx, const Ref<ol::Inspector>& inspector) {
  if (inspector) return inspector->CurrentItem();
  Ref<ol::Explorer> explorer = ctx.application ? ctx.application->ActiveExplorer() : nullptr;
  if (!explorer || explorer->Selection()->Count() < 1) return nullptr;
  return explorer->Selection()->Item(1);
}

void saveAtOnce(AddinContext& ctx, const Ref<ol::OutlookItem>& mail) {
  if (!mail || SensitivityMail(ctx, mail, true)) return;
  SaveEmail(ctx, mail, true);
}

}  // namespace

void SaveEmails_Click(AddinContext& ctx, const Ref<ol::Inspector>& inspector, bool contextMenu) {
  constexpr long kLine = 10;
  ctx.state.errorText.clear();
  ctx.settings.setBool("General", "SaveEmails", true);
  const bool shift = GetShiftKey(ctx);
  const bool ctrl = GetCtrlKey(ctx);
  SetSecurity(ctx, "Off");
  try {
    StartRDOSession(ctx);
    if (inspector ? ctrl : shift) {
      saveAtOnce(ctx, shortcutMail(ctx, inspector));
    } else {
      // An open dialog comes to the front instead of a second one.
      ShowFrmSwapOut(ctx, inspector, contextMenu);
    }
  } catch (const std::exception& error) {
    ctx.ReportError("basFunctions.SaveEmails_Click", error, kLine);
  }
  SetSecurity(ctx, "On");
}

}  // namespace qb
