#pragma once

#include <string>

#include "host/AddinContext.h"

// What a saved mail's file tells about the mail.
namespace qb {

// A saved message gets the sender as its author ("Name <address>", the name alone, or
// "unknown"), where the file system keeps such notes; every saved file gets the mail's received
// time as its modification time. Failures are error lines; the file stays saved.
void SetFileProperties(AddinContext& ctx, const Ref<ol::OutlookItem>& mail,
                       const std::string& path);

// The author a saved message is given.
std::string EmailAuthor(AddinContext& ctx, const Ref<ol::OutlookItem>& mail);

}  // namespace qb
