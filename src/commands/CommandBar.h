#pragma once

#include "host/AddinContext.h"
#include "host/platform/OutlookUi.h"

namespace qb {

// The classic command bar of hosts below version 14. Built with the ribbon and command bars;
// until then no bar is added.
inline void CreateCommandBar(AddinContext&, const Ref<ol::Explorer>&) {}
inline void RemoveCommandBar(AddinContext&, const Ref<ol::Explorer>&) {}

}  // namespace qb
