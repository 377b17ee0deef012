#pragma once

#include <string>

#include "host/AddinContext.h"
#include "host/platform/OutlookUi.h"

namespace qb {

// The modifier keys at the moment of the call; false when the key state cannot be read.
bool GetShiftKey(AddinContext& ctx);
bool GetCtrlKey(AddinContext& ctx);

// Opens the help file of the current language at the topic of the calling dialog ("" for the
// start page); tells the user, with the path, when the help file is missing.
void ShowHelp(AddinContext& ctx, const std::string& context);
// The help topic of a dialog's window name, as ShowHelp opens it.
std::string HelpTopic(AddinContext& ctx, const std::string& context);
void Help_Click(AddinContext& ctx);
// Whether a file (not a folder) of that name exists, its name compared without letter case:
// files installed or filed by other programs need not match the case we spell them in.
bool FileExistsIgnoringCase(const std::string& path);

// A message box about a mail: its item window steps aside for the time of the box on hosts
// whose Word editor would cover it. Returns the button pressed.
int ShowMessage(AddinContext& ctx, const Ref<ol::OutlookItem>& mail, const std::string& prompt,
                int buttons);
void MinimizeWindow(AddinContext& ctx, const Ref<ol::Inspector>& inspector);
void RestoreWindow(AddinContext& ctx);

}  // namespace qb
