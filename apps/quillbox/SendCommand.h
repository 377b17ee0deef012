#pragma once

#include <iosfwd>

#include "CommandLine.h"
#include "HostProgram.h"

namespace qb::app {

// The exit status of a mail that may not go as it is.
inline constexpr int kExitFindings = 4;

// `quillbox send ENTRYID`: the mail is sent from its window as the host's Send button sends
// it: the add-in's checks first (questions answered by --answer), then the Outbox and, when
// the profile names one, the submission program. Exit 3 when the check stopped the send.
int RunSendCommand(const CommandLine& line, HostProgram& host, std::ostream& out);

// `quillbox check-send FILE.eml`: the checks on a message file, without sending or asking;
// exit 0 when it may go, 4 with the findings on stdout when it may not.
int RunCheckSendCommand(const CommandLine& line, HostProgram& host, std::ostream& out);

}  // namespace qb::app
