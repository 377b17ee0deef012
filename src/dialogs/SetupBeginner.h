#pragma once

#include "host/AddinContext.h"

namespace qb {

// Re-labels the beginner settings dialog in the current language when it is open; the dialog
// comes with the settings dialogs.
inline void SetLanguage(AddinContext&) {}

}  // namespace qb
