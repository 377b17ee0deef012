#pragma once

#include "host/AddinContext.h"

namespace qb {

// The data-file size check at start; it warns about nothing until it is built.
inline void ExtrasCheckStoreSize(AddinContext&) {}

}  // namespace qb
