#pragma once

#include <iosfwd>

#include "CommandLine.h"
#include "HostProgram.h"

namespace qb::app {

// `quillbox relink --from DIR --to DIR [--folder PATH [--subfolders]]`: moves the attachments
// folder's content and relinks the mails of the folder (without --folder: every mail of the
// default store). An interrupted relink is finished by running the same command again. Progress
// goes to err; 0 every mail done, 1 mails that could not be relinked (listed) or files left
// behind, 2 refused before anything moved.
int RunRelinkCommand(const CommandLine& line, HostProgram& host, std::ostream& out,
                     std::ostream& err);

}  // namespace qb::app
