#pragma once

#include <iosfwd>

#include "CommandLine.h"
#include "HostProgram.h"

namespace qb::app {

// `quillbox save-mails`: saves mails as files, as a user of the save-e-mails dialog does: opens
// the processing dialog in save-e-mails mode, chooses the mails (a folder, with or without its
// sub-folders, or a selection by entry id), the format (--format eml|text|body), the root
// folder (--to) and copy or move (--move), and presses Run. The choices hold for this run only;
// what is not given comes from the stored settings. Prints the summary and answers as `process`
// does.
int RunSaveMailsCommand(const CommandLine& line, HostProgram& host, std::ostream& out,
                        std::ostream& err, bool progress);

}  // namespace qb::app
