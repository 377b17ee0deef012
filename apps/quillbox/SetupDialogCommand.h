#pragma once

#include "CommandLine.h"
#include "GuiSession.h"
#include "HostProgram.h"

namespace qb::app {

// `quillbox setup`: the settings dialog of the stored mode, opened as the ribbon's settings
// button opens it, in a window; returns when it is closed. Without a desktop it is a usage
// error that names `quillbox settings`, which changes settings without one.
void RequireDesktopForSetup();
int RunSetupCommand(const CommandLine& line, HostProgram& host, GuiSession& gui);

}  // namespace qb::app
