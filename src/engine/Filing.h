#pragma once

#include <string>

#include "host/AddinContext.h"

// Filing one attachment on disk under the rule's folder and name scheme.
namespace qb {

// Existing-file policies of a rule ("ReceiveSwapOutComboBoxExistingFiles"); any other value
// asks the user.
enum ExistingFilePolicy : int {
  kPolicyNumber = 0,
  kPolicySkip = 1,
  kPolicyReplace = 2,
  kPolicyAsk = 3
};

// The policy a stored value means: "0", "1" or "2"; anything else, an empty value or text
// that is no number included, asks.
int ExistingFilePolicyOf(const std::string& stored);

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

// Replaces path by its first free numbered variant ("Report(1).pdf").
void GetFreeFileName(AddinContext& ctx, std::string& path);

}  // namespace qb
