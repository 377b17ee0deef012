#pragma once

#include <iosfwd>

#include "CommandLine.h"
#include "host/platform/Outlook.h"

namespace qb::app {

// `quillbox folders [--mails]`: every folder of every store with its FolderPath, its item count
// and the number of mails with attachments; with --mails each mail's subject and attachments.
int RunFoldersCommand(const CommandLine& line, ol::Application& application, std::ostream& out);

}  // namespace qb::app
