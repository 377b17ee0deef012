#pragma once

#include "host/AddinContext.h"

namespace qb {

// Detects an installed attachment tool whose links the comment readers should accept (by its
// uninstall entry) and switches the compatibility mode on for it. Called once, at the first
// start.
void GetCompatibilityMode(AddinContext& ctx);

}  // namespace qb
