#include "commands/SetupCommand.h"

#include "commands/CommandFunctions.h"
#include "host/Messages.h"

namespace qb {

namespace {

// Neither the settings dialogs nor the data-file management are part of this build; the
// stored settings are changed from the command line. When a dialog comes, Setup_Click opens it
// here by the mode, as it does for the processing dialog's settings button.
void NoSettingsDialog(AddinContext& ctx, bool dataFiles) {
  const std::string what =
      dataFiles ? ctx.text("Die Datendateiverwaltung ist in dieser Version nicht verfügbar.",
                           "The data file management is not available in this version.")
                : ctx.text("Die Einstellungsdialoge sind in dieser Version nicht verfügbar.",
                           "The settings dialogs are not available in this version.");
  MsgBox(ctx,
         what + "\r\n\r\n" +
             ctx.text("Einstellungen ändern Sie mit:\r\n"
                      "quillbox settings set ABSCHNITT SCHLÜSSEL WERT",
                      "Change settings with:\r\n"
                      "quillbox settings set SECTION KEY VALUE"),
         forms::vbInformation);
}

}  // namespace

void Setup_Click(AddinContext& ctx, const Ref<ol::Inspector>& /*inspector*/) {
  try {
    if (GetCtrlKey(ctx)) return NoSettingsDialog(ctx, true);
    // "Beginner" opens the beginner dialog, any other mode the expert dialog.
    NoSettingsDialog(ctx, false);
  } catch (const std::exception&) {
    // A button's command ends quietly; the user can start it again.
  }
}

}  // namespace qb
