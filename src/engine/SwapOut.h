#pragma once

#include <string>

#include "host/AddinContext.h"

// The swap-out of one mail: the recipient entry, its rules and their actions.
namespace qb {

// What the swap-out of one mail came to. The cancel flag and the run's error text stay
// process-wide as well: the run's walk stops on the flag after every mail, its summary and the
// error log read the text, and the progress window and every question of a step set the flag.
struct SwapOutOutcome {
  bool changed = false;    // the mail was changed and saved
  bool cancelled = false;  // the work was stopped: by the user, or nothing could be filed
  std::string errors;      // this mail's entries of the run's error text ("" none)
};

// Swaps out the attachments of one mail by its recipient entry's rules, or with manualSave each
// to a place the user picks. automatic (a folder watcher's work) ends the walk at the first
// attachment that fails.
SwapOutOutcome SwapOut(AddinContext& ctx, const Ref<ol::MailItem>& mail, bool automatic,
                       bool manualSave);

}  // namespace qb
