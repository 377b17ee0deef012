#pragma once

#include <string>

// The part of a mail's text that its writer wrote: what stands in front of the quoted mail.
namespace qb {

// The body up to and including the first character of the first quote marker found
// ("---ursprüngliche nachricht---", "---original message---", "<hr tabindex=-1>",
// "border-top:solid", "gesendet:", "sent:", searched in this order without regard to letter
// case); the whole body when it holds none.
std::string GetReply(const std::string& body);

}  // namespace qb
