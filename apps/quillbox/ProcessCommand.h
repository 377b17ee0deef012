#pragma once

#include <iosfwd>

#include "CommandLine.h"
#include "HostProgram.h"

namespace qb::app {

// `quillbox process`: the main job. It does what a user of the process-attachments dialog does:
// opens the dialog, chooses the mails (a folder, with or without its sub-folders, or a
// selection by entry id) and the action, holds Shift or Ctrl as asked and presses Run; every
// question is answered by the --answer policy. Prints the summary; 0 done, 1 with errors (they
// are printed), 3 cancelled. progress: draw the status window as a bar on err.
int RunProcessCommand(const CommandLine& line, HostProgram& host, std::ostream& out,
                      std::ostream& err, bool progress);

class GuiSession;
// `quillbox --gui process`: the same dialog in a window for a person. --selection selects the
// mails first (so the dialog offers them); everything else is the person's choice. Ends when the
// dialog is closed; prints the summary of the last run and answers as RunProcessCommand does.
int RunProcessDialog(const CommandLine& line, HostProgram& host, GuiSession& gui,
                     std::ostream& out);

}  // namespace qb::app
