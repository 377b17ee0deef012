#pragma once

#include <iosfwd>

#include "CommandLine.h"
#include "host/platform/Outlook.h"

namespace qb::app {

// `quillbox folders [--mails [--ids]]`: every folder of every store with its FolderPath, its item
// count and the number of mails with attachments; with --mails each mail's subject (--ids: and
// its EntryID, as the commands on one mail take it) and attachments.
int RunFoldersCommand(const CommandLine& line, ol::Application& application, std::ostream& out);

}  // namespace qb::app
