#pragma once

#include <string>

#include "host/AddinContext.h"

// The error log of a run.
namespace qb {

// Writes the run's errors to "Error.log" in the user folder, one entry per line, and opens it.
void ShowErrors(AddinContext& ctx, const std::string& errorText);

}  // namespace qb
