#include "commands/SetupCommand.h"

#include "commands/CommandFunctions.h"
#include "dialogs/frmSetupBeginner.h"
#include "dialogs/frmSetupExpert.h"
#include "maintenance/StoreWarning.h"

namespace qb {

void Setup_Click(AddinContext& ctx, const Ref<ol::Inspector>& inspector) {
  try {
    if (GetCtrlKey(ctx)) return ExtrasOpenPstManagement(ctx);
    // "Beginner" opens the beginner dialog, any other mode the expert dialog.
    if (ctx.settings.get("General", "Mode") == "Beginner")
      ShowFrmSetupBeginner(ctx, inspector, false);
    else
      ShowFrmSetupExpert(ctx, inspector, false);
  } catch (const std::exception&) {
    // A button's command ends quietly; the user can start it again.
  }
}

}  // namespace qb
