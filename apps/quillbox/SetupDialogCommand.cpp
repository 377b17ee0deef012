#include "SetupDialogCommand.h"

#include <QtGlobal>

#include "commands/SetupCommand.h"

namespace qb::app {

void RequireDesktopForSetup() {
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
      qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    throw UsageError(
        "setup opens the settings dialog and needs a desktop (neither DISPLAY nor "
        "WAYLAND_DISPLAY is set); without one, use quillbox settings get/set");
  }
}

int RunSetupCommand(const CommandLine& line, HostProgram& host, GuiSession& gui) {
  if (line.words.size() > 1)
    throw UsageError("unexpected word \"" + line.words[1] + "\" (see quillbox --help)");
  AddinContext& ctx = host.addin().context();
  Setup_Click(ctx, nullptr);
  // The settings dialogs are modeless: the command lasts as long as one of them is open.
  gui.runUntil(
      [&ctx] { return !ctx.forms.find("frmSetupExpert") && !ctx.forms.find("frmSetupBeginner"); });
  return kExitOk;
}

}  // namespace qb::app
