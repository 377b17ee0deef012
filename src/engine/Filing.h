#pragma once

#include <string>

#include "engine/ExistingFiles.h"
#include "host/AddinContext.h"

// Filing one attachment on disk under the rule's folder and name scheme.
namespace qb {

// Writes the attachment into `baseFolder` plus the rule's template sub-path (`fixedFolder`
// true) or into a place the user picks (false). True when its content is on disk under the
// recorded path (written, linked, or present already in copy mode); `rule` may be advanced by
// the template. Sets the cancel flag when the user cancels or a hard limit is hit.
bool SaveAttachment(AddinContext& ctx, const Ref<ol::Attachment>& attachment,
                    const std::string& name, const std::string& baseFolder, bool fixedFolder,
                    int existingPolicy, const std::string& entry, std::string& rule, bool copy);

// Writes the attachment to path, waits until it is visible and records `action`.
bool SaveFileToDisk(AddinContext& ctx, const Ref<ol::Attachment>& attachment,
                    const std::string& path, const std::string& action,
                    const std::string& recordedName);

}  // namespace qb
