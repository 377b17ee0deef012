#pragma once

#include <ctime>
#include <string>

#include "host/AddinContext.h"
#include "reply/ReplyCheck.h"

// Files of a reply or forward check: copies of the original's attachments in the temporary
// folders.
namespace qb {

// The path a copy of an attachment takes inside a folder (which ends with "/"): the name comes
// from the mail, so it may name no place but a file inside that folder.
std::string CopyPathIn(const std::string& folder, const std::string& fileName);

// True when the file exists and was last written after `when`.
bool IsNewerThan(const std::string& path, std::time_t when);

// Saves the original's attachment (1-based index) to path unless a copy that the user opened
// and edited lies there already (newer than the original mail). True when the file is there.
bool CheckFile(AddinContext& ctx, ReplyCheck& check, const std::string& path, long index);

}  // namespace qb
