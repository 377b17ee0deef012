#pragma once

#include "host/AddinContext.h"

// Saving e-mails to disk: one file per mail below the chosen root folder, named by the e-mail
// filing scheme.
namespace qb {

// Saves one mail by the current "SaveEmails" settings; with showErrors the collected errors
// are offered at the end. True only when a file was written.
bool SaveEmail(AddinContext& ctx, const Ref<ol::OutlookItem>& mail, bool showErrors);

// The root folder of saved mails ("ComboBoxSaveFolder"; the user folder when none is chosen),
// with a trailing separator.
std::string EmailSaveFolder(AddinContext& ctx);

}  // namespace qb
