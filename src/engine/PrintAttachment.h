#pragma once

#include <string>

#include "host/AddinContext.h"

// Printing one attachment by a rule.
namespace qb {

// Prints the filed file folder + name, or a temporary copy of the attachment when there is
// none, on the rule's printer (asking where the rule says so or its printer is gone) and
// records it as printed. True as well, unprinted, while the processing dialog's "Ignore
// printing rules" is ticked. False when nothing was printed: a failed print adds an entry to
// the run's error text, Cancel in a printer question sets the cancel flag.
bool PrintAttachment(AddinContext& ctx, const Ref<ol::Attachment>& attachment,
                     const std::string& name, const std::string& folder, std::string printer);

}  // namespace qb
