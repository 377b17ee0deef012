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

// Replaces path by its first free numbered variant ("Report(1).pdf"); a free path stays as it is.
void GetFreeFileName(AddinContext& ctx, std::string& path);

// A run that saves many files into one folder meets the same names again and again: the
// hundredth mail called "Report" would test "Report(1)" to "Report(99)" before it finds a free
// name, so the run slows down with every file it saves. While one of these lives (on this
// thread), GetFreeFileName remembers per folder and name how many numbered variants it found
// taken and tests on from there. It still tests the name it answers, so a name that another
// program took in the meantime is passed over as before; only a numbered file that is removed
// while the scope lives is not offered again. Only for runs that remove nothing from the folders
// they save into. Scopes nest.
class RememberTakenNames {
 public:
  RememberTakenNames();
  ~RememberTakenNames();
  RememberTakenNames(const RememberTakenNames&) = delete;
  RememberTakenNames& operator=(const RememberTakenNames&) = delete;
};

}  // namespace qb
