#pragma once

#include "host/AddinContext.h"
#include "host/platform/OutlookItems.h"

namespace qb {

// The checks before a mail, appointment or meeting item goes out. Until they are built nothing
// is checked and nothing is inserted.

// True cancels the send. `isMail` is false for appointments and meeting items.
inline bool CheckBeforeSend(AddinContext&, const Ref<ol::OutlookItem>&, bool /*isMail*/) {
  return false;
}
// Puts the blank lines the send check relies on into a newly opened item.
inline void InsertBlanks(AddinContext&, const Ref<ol::OutlookItem>&) {}

}  // namespace qb
