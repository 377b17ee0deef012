#pragma once

#include <iosfwd>

#include "CommandLine.h"
#include "HostProgram.h"

namespace qb::app {

// `quillbox reply ENTRYID [--all]` and `quillbox forward ENTRYID --to ADDRESS`: builds the new
// mail as the host's Reply, Reply All or Forward button does (the add-in marks it, its check
// timer ticks and the add-in decides which attachments go with it, questions answered by
// --answer), saves it to Drafts and prints its EntryID.
int RunReplyCommand(const CommandLine& line, HostProgram& host, std::ostream& out);

// The mail of an EntryID; UsageError when there is none.
Ref<ol::MailItem> MailOfEntryId(HostProgram& host, const std::string& entryId);

}  // namespace qb::app
