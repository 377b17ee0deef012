#pragma once

#include <string>

#include "host/AddinContext.h"

// What happens when the file an attachment or a mail is to be saved as exists already.
namespace qb {

// Existing-file policies ("ReceiveSwapOutComboBoxExistingFiles" of a rule and of the e-mail
// saving); any other value asks the user.
enum ExistingFilePolicy : int {
  kPolicyNumber = 0,
  kPolicySkip = 1,
  kPolicyReplace = 2,
  kPolicyAsk = 3
};

// The policy a stored value means: "0", "1" or "2"; anything else, an empty value or text
// that is no number included, asks.
int ExistingFilePolicyOf(const std::string& stored);

// Replaces path by its first free numbered variant ("Report(1).pdf").
void GetFreeFileName(AddinContext& ctx, std::string& path);

}  // namespace qb
