#pragma once

#include <iosfwd>

#include "CommandLine.h"
#include "HostProgram.h"

namespace qb::app {

// `quillbox watch`: the host without windows, for as long as the user's session or a service
// manager lets it run. It starts as Outlook does, so the add-in watches every monitored folder
// and processes each arriving mail with the stored settings, answering questions by --answer;
// SIGTERM or SIGINT ends it as a closing host ends (monitoring stopped, temporary folder
// removed), with exit status 0. One line per processed mail and every error go to err
// (--verbose: what it watches and each mail's identity and time too). One watcher per profile:
// a second one refuses to start (UsageError).
int RunWatchCommand(const CommandLine& line, const HostOptions& options, std::ostream& err);

}  // namespace qb::app
