#pragma once

#include <string>

#include "host/AddinContext.h"

// The rules of the recipient entry in force applied to one attachment.
namespace qb {

// Tries the entry's rules in their order and acts on the matching ones; answers the result
// words, each ended by ";": "Delete;" (filed or deleted: the attachment leaves the mail),
// "Error;" (an action failed) and "FileTooSmall;" (below the entry's threshold). "" when no
// rule matched.
std::string ProcessAttachment(AddinContext& ctx, const Ref<ol::Attachment>& attachment);

}  // namespace qb
