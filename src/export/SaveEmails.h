#pragma once

#include "host/AddinContext.h"

// Saving e-mails to disk.
namespace qb {

// Saves one mail by the current "SaveEmails" settings; with showErrors the collected errors
// are offered at the end. True only when a file was written. Not built yet: writes nothing.
inline bool SaveEmail(AddinContext&, const Ref<ol::OutlookItem>&, bool /*showErrors*/) {
  return false;
}

}  // namespace qb
