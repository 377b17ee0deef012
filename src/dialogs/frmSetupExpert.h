#pragma once

#include "host/AddinContext.h"
#include "host/platform/OutlookUi.h"

// The expert settings dialog: every setting, per recipient entry and program-wide.
namespace qb {

// Opens the dialog for the item window given (none: the main window), or brings the open one to
// the front. fromBeginner: the beginner dialog switched here.
void ShowFrmSetupExpert(AddinContext& ctx, const Ref<ol::Inspector>& inspector, bool fromBeginner);

// Captions, tips and the language-dependent lists of the dialog in the current language.
void SetLanguageExpert(AddinContext& ctx);

}  // namespace qb
