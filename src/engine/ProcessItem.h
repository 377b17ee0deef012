#pragma once

#include "host/AddinContext.h"

// The per-mail step of every processing run.
namespace qb {

// One mail of a run by the run's action (or, outside a run, the stored "Action"); items that
// must not be touched are passed over. count grows by one when the mail was changed or saved.
void ProcessItem(AddinContext& ctx, const Ref<ol::OutlookItem>& mail, long& count);

}  // namespace qb
