#pragma once

#include "host/AddinContext.h"
#include "host/platform/OutlookUi.h"

namespace qb {

// The classic command bar of hosts below version 14. Built with the ribbon and command bars;
// until then no bar is added.
inline void CreateCommandBar(AddinContext&, const Ref<ol::Explorer>&) {}
inline void RemoveCommandBar(AddinContext&, const Ref<ol::Explorer>&) {}
// The classic bar of an item window, tagged with the window's key; the Word-editor variant copies
// the explorer bar's faces.
inline void CreateInspectorCommandBar(AddinContext&, const Ref<ol::Inspector>&, int /*key*/,
                                      bool /*wordEditor*/) {}
// Remembers where the user put the item window's bar.
inline void SaveInspectorBarPosition(AddinContext&, const Ref<ol::Inspector>&) {}

}  // namespace qb
