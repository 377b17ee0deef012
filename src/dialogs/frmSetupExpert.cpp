#include "dialogs/frmSetupExpert.h"

#include "dialogs/SettingsDialogMissing.h"

namespace qb {

void ShowFrmSetupExpert(AddinContext& ctx, const Ref<ol::Inspector>&, bool) {
  SettingsDialogMissing(ctx);
}

void SetLanguageExpert(AddinContext&) {}

}  // namespace qb
