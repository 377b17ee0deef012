#pragma once

#include <iosfwd>

#include "CommandLine.h"
#include "HostProgram.h"

namespace qb::app {

// `quillbox pictures ENTRYID [--open]`: writes the picture view of the mail and prints the
// page's path; --open shows it in the desktop's browser as the add-in's button does.
int RunPicturesCommand(const CommandLine& line, HostProgram& host, std::ostream& out);

}  // namespace qb::app
