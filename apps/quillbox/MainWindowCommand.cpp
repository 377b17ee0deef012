#include "MainWindowCommand.h"

#include <memory>

#include "CommandLine.h"
#include "HostMailServices.h"
#include "linux/maildir/MaildirUi.h"
#include "linux/qt/CommandBarsView.h"
#include "linux/qt/ExplorerWindow.h"
#include "linux/qt/RibbonBar.h"

namespace qb::app {
namespace {

// The add-in's callbacks by the names its markup gives them, as Office finds them on the
// add-in object.
qt::RibbonCallbacks addinCallbacks(HostProgram& host, qt::ExplorerWindow& window) {
  qt::RibbonCallbacks callbacks;
  callbacks.action = [&host, &window](const std::string& procedure,
                                      const Ref<ol::RibbonControl>& control) {
    if (procedure == "RibbonHandler") host.addin().RibbonHandler(control);
    window.refresh();  // the command may have changed the mails
  };
  callbacks.image = [&host](const std::string& procedure,
                            const Ref<ol::RibbonControl>& control) -> std::string {
    return procedure == "ImageHandler" ? host.addin().ImageHandler(control) : std::string();
  };
  callbacks.modifiers = [&host](bool shift, bool ctrl) { host.keys().set(shift, ctrl); };
  return callbacks;
}

}  // namespace

int RunMainWindow(HostProgram& host, GuiSession& gui) {
  Ref<ol::Explorer> explorer = host.explorer();
  auto maildirExplorer = std::dynamic_pointer_cast<maildir::MaildirExplorer>(explorer);
  qt::ExplorerHooks hooks;
  hooks.select = [maildirExplorer](std::vector<Ref<ol::OutlookItem>> items) {
    if (maildirExplorer) maildirExplorer->select(std::move(items));
  };
  hooks.requestClose = [&host, explorer] { return host.windows().requestClose(explorer); };
  hooks.mail = mailViewHooks(host);
  qt::ExplorerWindow window(explorer, host.application().Session()->Folders(), hooks,
                            gui.ui().language());
  // Before version 14 the host's main window has no ribbon: the add-in puts its buttons on the
  // classic command bars instead.
  std::unique_ptr<qt::CommandBarsView> bars;
  if (host.addin().context().state.hostMajorVersion < 14) {
    bars = std::make_unique<qt::CommandBarsView>(
        explorer->CommandBars(), window,
        [&host](bool shift, bool ctrl) { host.keys().set(shift, ctrl); });
    bars->clicked = [&window] { window.refresh(); };
  } else {
    window.setRibbon(new qt::RibbonBar(
        qt::parseRibbonMarkup(host.addin().GetCustomUI("Microsoft.Outlook.Explorer")),
        addinCallbacks(host, window)));
  }
  window.show();
  gui.runUntil([&window] { return !window.isVisible(); });
  return host.errorReports() > 0 ? kExitErrors : kExitOk;
}

}  // namespace qb::app
