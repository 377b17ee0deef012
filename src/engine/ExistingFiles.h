#pragma once

#include <memory>
#include <string>
#include <unordered_map>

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

// Replaces path by its first free numbered variant ("Report(1).pdf"): the path itself when
// nothing sits there, else base + "(n)" + extension with the lowest n from 1 up that nothing
// sits at (a file, a folder or a link, one leading nowhere as well).
void GetFreeFileName(AddinContext& ctx, std::string& path);

// Tells the running processing run's index that the add-in has just created or replaced the
// file at path itself. Nothing happens outside a run.
void NoteCreatedFile(AddinContext& ctx, const std::string& path);

// The names of the folders a processing run files into, so that the thousandth copy of
// "image001.png" is numbered without a look-up of each copy before it. A folder is read once
// it holds more than a few copies of a name; its index is trusted while the folder's
// modification time is what it was when the index was read or after the run's own last file
// in it, and read again otherwise (another program added, removed or renamed something).
// The name finally chosen is always looked up, so a name another program took is passed over
// as before. What the index cannot see: a change another program makes while the run writes a
// file into the same folder is taken for the run's own (the next number may then be higher
// than a fresh count gives; nothing is ever overwritten), and on kernels before 6.13 a change
// within the same clock tick as the run's last look.
class FreeNameIndex : public Subsystem {
 public:
  FreeNameIndex();
  ~FreeNameIndex() override;
  // The first free numbered name (without the folder) of base and suffix in folder.
  std::string FirstFree(const std::string& folder, const std::string& base,
                        const std::string& suffix);
  void Created(const std::string& path);

 private:
  struct Folder;
  std::unordered_map<std::string, std::unique_ptr<Folder>> folders_;
};

// Gives the context a free-name index for its lifetime (the processing run's); a run started
// inside another keeps the outer one's.
class FreeNameIndexScope {
 public:
  explicit FreeNameIndexScope(AddinContext& ctx);
  ~FreeNameIndexScope();
  FreeNameIndexScope(const FreeNameIndexScope&) = delete;
  FreeNameIndexScope& operator=(const FreeNameIndexScope&) = delete;

 private:
  AddinContext& ctx_;
  bool owner_ = false;
};

}  // namespace qb
