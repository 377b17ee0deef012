#pragma once

#include <string>

#include "forms/ListControls.h"
#include "host/AddinContext.h"

// The list of base folders that a rule's filing and the saving of e-mails share, stored ";"-joined
// in "Settings" "ReceiveSwapOutComboBoxSaveFolderList".
namespace qb {

// "Add" appends folder (or, when it is listed already, selects it and stores nothing); "Remove"
// takes out every entry equal to it. A positive "SaveEmails" "ListEntries" n keeps the first
// n + 1 entries. The box is refilled from the list, its first entry selected, its tip its text.
void UpdateComboBoxSaveFolder(AddinContext& ctx, forms::ComboBox& box, const std::string& folder,
                              const std::string& mode);

}  // namespace qb
