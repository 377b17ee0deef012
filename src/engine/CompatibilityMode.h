#pragma once

#include "host/AddinContext.h"

namespace qb {

// Detects which other attachment tool's links the comment readers accept. Until the comment
// formats are built no other tool is detected.
inline void GetCompatibilityMode(AddinContext&) {}

}  // namespace qb
