#pragma once

#include <iosfwd>

#include "CommandLine.h"
#include "host/platform/Locale.h"
#include "linux/registry/SqliteRegistry.h"

namespace qb::app {

// `quillbox settings get|set|delete|export|import ...` over the user's registry.
int RunSettingsCommand(const CommandLine& line, registry::SqliteRegistry& registry,
                       const Locale& locale, std::ostream& out, std::ostream& err);

}  // namespace qb::app
