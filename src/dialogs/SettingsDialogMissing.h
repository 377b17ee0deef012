#pragma once

#include "host/AddinContext.h"

namespace qb {

// Tells the user that a settings dialog is not part of this build and how to change the
// settings instead. The dialogs that are still to come open this in their place.
void SettingsDialogMissing(AddinContext& ctx);

}  // namespace qb
