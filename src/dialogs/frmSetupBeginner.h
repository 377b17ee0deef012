#pragma once

#include "host/AddinContext.h"
#include "host/platform/OutlookUi.h"

// The beginner settings dialog: the default entry, its default rule and a few program-wide
// switches on one page.
namespace qb {

// Opens the dialog for the item window given (none: the main window), or brings the open one to
// the front. fromExpert: the expert dialog switched here.
void ShowFrmSetupBeginner(AddinContext& ctx, const Ref<ol::Inspector>& inspector, bool fromExpert);

// The language switch: re-labels the beginner dialog when it is open, otherwise the expert
// dialog.
void SetLanguage(AddinContext& ctx);

}  // namespace qb
