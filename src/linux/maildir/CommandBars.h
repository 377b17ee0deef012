#pragma once

#include "host/platform/OutlookUi.h"

// Office command bars held in memory: what the add-in builds on older hosts, for a renderer to
// show. Ids of the host's own controls that the add-in looks for exist on the bars from the start.
namespace qb::maildir {

inline constexpr long kIdClose = 1891;
inline constexpr long kIdCloseAndLogOff = 752;
inline constexpr long kIdHelpMenu = 30010;
inline constexpr long kIdEditMenu = 30003;
inline constexpr long kIdPaste = 22;

// "Menu Bar" (with a "File" popup holding Close and Close and Log Off, and a "Help" popup) and
// "Standard".
Ref<ol::CommandBars> explorerCommandBars();
// "Menu Bar" (with an "Edit" popup holding Paste, which the item window wires to its text)
// and "Standard" of an item window.
Ref<ol::CommandBars> inspectorCommandBars();

}  // namespace qb::maildir
