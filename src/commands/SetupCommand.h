#pragma once

#include "host/AddinContext.h"
#include "host/platform/OutlookUi.h"

// The settings button.
namespace qb {

// Opens the settings dialog of the stored mode ("General" "Mode": "Beginner" or the expert
// dialog), or with CTRL the data-file management, for the item window given or the main
// window. Where this installation has no such dialog the user is told so, with the command
// that changes settings instead.
void Setup_Click(AddinContext& ctx, const Ref<ol::Inspector>& inspector);

}  // namespace qb
