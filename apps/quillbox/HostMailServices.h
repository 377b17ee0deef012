#pragma once

#include "HostProgram.h"
#include "linux/qt/MailViewHooks.h"

namespace qb::app {

// What the desktop host's mail views use of the host: the content ids of the Maildir parts,
// the shell for links, and the host's attachment opener.
qt::MailViewHooks mailViewHooks(HostProgram& host);

}  // namespace qb::app
