#pragma once

#include <string>

#include "host/AddinContext.h"

namespace qb {

// The host's major version: the first two characters of its version text read as a number
// ("16.0.0" gives 16, "9.0" gives 9); 0 when unreadable.
int HostMajorVersion(const std::string& versionText);

// The language at connection: the stored "General" "Language", else the installer's, else
// German when the host's interface language is 1031 and English otherwise (also when the host
// cannot say).
std::string ChooseLanguage(AddinContext& ctx);

// The window-open flags of every dialog, cleared.
void ResetAllForms(AddinContext& ctx);
// Unloads every dialog whose flag says it is open, then clears all flags.
void CloseAllForms(AddinContext& ctx);
// Unloads one loaded dialog by its name; nothing when it is not loaded.
void UnloadForm(AddinContext& ctx, const std::string& formName);

// Writes the handle of the host's main window to "Korvex" "General" "hwndOutlook".
void WriteMainWindowHandle(AddinContext& ctx);

// Switches the host's object-model security prompts off ("Off") or on (any other word).
void SetSecurity(AddinContext& ctx, const std::string& mode);
// The shared store-access session, made on first need; nullptr (after telling the user once)
// when it cannot be made.
Ref<safe::RDOSession> StartRDOSession(AddinContext& ctx);

}  // namespace qb
