#include "dialogs/frmSetupBeginner.h"

#include "dialogs/SettingsDialogMissing.h"
#include "dialogs/frmSetupExpert.h"

namespace qb {

void ShowFrmSetupBeginner(AddinContext& ctx, const Ref<ol::Inspector>&, bool) {
  SettingsDialogMissing(ctx);
}

void SetLanguage(AddinContext& ctx) {
  SetLanguageExpert(ctx);
}

}  // namespace qb
