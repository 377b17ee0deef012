#pragma once

#include <string>

#include "export/EmailFormats.h"
#include "host/AddinContext.h"

// Writing one mail into one file.
namespace qb {

// Writes the mail to path in the format and waits until the file is there. A mail that cannot
// be written in a format other than the message is written as the complete message instead,
// with an error line, beside it (path then names that file): never an empty file, never none.
// Sets the file's properties afterwards ("CheckBoxUsePrpoerties"). True when a file was written.
bool SaveMailToDisk(AddinContext& ctx, const Ref<ol::OutlookItem>& mail, std::string& path,
                    const EmailFormat& format);

}  // namespace qb
