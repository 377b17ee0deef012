/*
 * Shows an information box, in German or English as ctx.text picks, saying the settings dialog is
 * unavailable and naming the command that changes settings instead.
 */
#include "dialogs/SettingsDialogMissing.h"

#include <string>

#include "host/Messages.h"

namespace qb {

void SettingsDialogMissing(AddinContext& ctx) {
  // The two texts are joined by a blank line.
  MsgBox(ctx,
         std::string(ctx.text("Dieser Einstellungsdialog ist in dieser Version nicht verfügbar.",
                              "This settings dialog is not available in this version.")) +
             "\r\n\r\n" +
             ctx.text("Einstellungen ändern Sie mit:\r\n"
                      "quillbox settings set ABSCHNITT SCHLÜSSEL WERT",
                      "Change settings with:\r\n"
                      "quillbox settings set SECTION KEY VALUE"),
         forms::vbInformation);
}

}  // namespace qb
