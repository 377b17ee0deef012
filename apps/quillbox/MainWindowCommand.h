#pragma once

#include "GuiSession.h"
#include "HostProgram.h"

namespace qb::app {

// `quillbox gui`: the host's main window on the explorer the host opened, with the add-in's
// ribbon, until the person closes it. Returns the exit status.
int RunMainWindow(HostProgram& host, GuiSession& gui);

}  // namespace qb::app
