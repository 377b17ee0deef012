#pragma once

#include "host/AddinContext.h"

namespace qb {

// The system's own temporary folder and Outlook's secure temporary attachment folder. Until the
// maintenance extras are built: nothing to delete, nothing to empty (and so no reason to keep
// a window open), no warning switched.
inline void DeleteTempFolder(AddinContext&) {}
// Empties Outlook's temporary attachment folder; true cancels the close that asked for it.
inline bool ExtrasAttachmentsFolderEmpty(AddinContext&, bool /*closing*/) {
  return false;
}
inline void DisableHyperlinkWarning(AddinContext&) {}

}  // namespace qb
