/*
 * Runs the `--gui` main window. An ExplorerWindow is built on the host's explorer, with hooks that
 * pass selection, closing, opening and mail services back to the host. The add-in's buttons go on
 * a ribbon parsed from its GetCustomUI markup for host version 14 and later, or on the classic
 * command bars before that. A mail toolbar and the item windows are added. Qt events then run
 * until the window is hidden. The exit status reports errors if the add-in reported any since it
 * was loaded.
 */
#include "MainWindowCommand.h"

#include <QItemSelectionModel>
#include <QToolBar>
#include <QTreeView>

#include <memory>

#include "CommandLine.h"
#include "HostMailServices.h"
#include "linux/maildir/MaildirUi.h"
#include "linux/maildir/MaildirUserActions.h"
#include "linux/qt/CommandBarsView.h"
#include "linux/qt/ExplorerWindow.h"
#include "linux/qt/ItemWindows.h"
#include "linux/qt/RibbonBar.h"

namespace qb::app {
namespace {

// The add-in's callbacks by the names its markup gives them, as Office finds them on the
// add-in object.
qt::RibbonCallbacks addinCallbacks(HostProgram& host, qt::ExplorerWindow& window) {
  qt::RibbonCallbacks callbacks;
  callbacks.action = [&host, &window](const std::string& procedure,
                                      const Ref<ol::RibbonControl>& control) {
    // Only "RibbonHandler" reaches the add-in. Any other procedure name does nothing but still
    // refreshes the window.
    if (procedure == "RibbonHandler") host.addin().RibbonHandler(control);
    window.refresh();  // the command may have changed the mails
  };
  callbacks.image = [&host](const std::string& procedure,
                            const Ref<ol::RibbonControl>& control) -> std::string {
    // Unknown image procedures answer an empty string.
    return procedure == "ImageHandler" ? host.addin().ImageHandler(control) : std::string();
  };
  // The Shift and Ctrl state at the click is stored in the host's key state for the add-in to
  // read.
  callbacks.modifiers = [&host](bool shift, bool ctrl) { host.keys().set(shift, ctrl); };
  return callbacks;
}

maildir::Response responseOf(qt::MailResponse kind) {
  switch (kind) {
    case qt::MailResponse::ReplyAll:
      return maildir::Response::ReplyAll;
    case qt::MailResponse::Forward:
      return maildir::Response::Forward;
    case qt::MailResponse::Reply:
      // Reply, and any value outside the three named cases, ends here and maps to Reply.
      break;
  }
  return maildir::Response::Reply;
}

// The item windows' buttons as the host carries them out; the main window shows what they
// changed (a sent mail in the Outbox).
qt::ItemWindowHooks itemWindowHooks(HostProgram& host, qt::ExplorerWindow& window) {
  qt::ItemWindowHooks hooks;
  // Before version 14 item windows have no ribbon either.
  if (host.addin().context().state.hostMajorVersion >= 14)
    hooks.customUI = [&host](const std::string& id) { return host.addin().GetCustomUI(id); };
  // Item windows' ribbons call the same handlers, and they refresh the main window.
  hooks.ribbon = addinCallbacks(host, window);
  hooks.respond = [](const Ref<ol::MailItem>& mail, qt::MailResponse kind) {
    maildir::respond(mail, responseOf(kind));
  };
  hooks.newMail = [&host] { host.application().CreateItem(ol::olMailItem)->Display(); };
  hooks.send = [&window](const Ref<ol::Inspector>& inspector) {
    const bool sent = maildir::sendFromWindow(inspector);
    // The window is refreshed whether or not the send succeeded.
    window.refresh();
    return sent;
  };
  hooks.mail = mailViewHooks(host);
  return hooks;
}

// New, Reply, Reply All and Forward over the list, on the one selected mail.
void addMailActions(qt::ExplorerWindow& window, const qt::ItemWindowHooks& hooks, bool german) {
  auto* bar = window.addToolBar(german ? "E-Mail" : "Mail");
  bar->setObjectName("MailActions");
  bar->setMovable(false);
  // The actions hold `hooks` by reference. The ItemWindowHooks passed in must outlive the toolbar;
  // in RunMainWindow that is `actions`, which lives until after runUntil returns.
  bar->addAction(german ? "Neue E-Mail" : "New E-mail", &window, [&hooks] { hooks.newMail(); });
  auto respond = [&window, &hooks](qt::MailResponse kind) {
    const auto rows = window.messageList()->selectionModel()->selectedRows();
    // No selection or several selected rows: nothing happens.
    if (rows.size() != 1) return;
    // A selected item that is not a mail is ignored.
    if (auto mail =
            std::dynamic_pointer_cast<ol::MailItem>(window.messages().itemAt(rows[0].row())))
      hooks.respond(mail, kind);
  };
  bar->addAction(german ? "Antworten" : "Reply", &window,
                 [respond] { respond(qt::MailResponse::Reply); });
  bar->addAction(german ? "Allen antworten" : "Reply All", &window,
                 [respond] { respond(qt::MailResponse::ReplyAll); });
  bar->addAction(german ? "Weiterleiten" : "Forward", &window,
                 [respond] { respond(qt::MailResponse::Forward); });
}

}  // namespace

int RunMainWindow(HostProgram& host, GuiSession& gui) {
  Ref<ol::Explorer> explorer = host.explorer();
  // The cast can yield null; selecting then does nothing.
  auto maildirExplorer = std::dynamic_pointer_cast<maildir::MaildirExplorer>(explorer);
  qt::ExplorerHooks hooks;
  hooks.select = [maildirExplorer](std::vector<Ref<ol::OutlookItem>> items) {
    if (maildirExplorer) maildirExplorer->select(std::move(items));
  };
  // The explorer is captured by value, so the hook keeps it alive as long as the window holds the
  // hook.
  hooks.requestClose = [&host, explorer] { return host.windows().requestClose(explorer); };
  hooks.mail = mailViewHooks(host);
  hooks.open = [](Ref<ol::OutlookItem> item) { item->Display(); };
  qt::ExplorerWindow window(explorer, host.application().Session()->Folders(), hooks,
                            gui.ui().language());
  // Before version 14 the host's main window has no ribbon: the add-in puts its buttons on the
  // classic command bars instead.
  std::unique_ptr<qt::CommandBarsView> bars;
  if (host.addin().context().state.hostMajorVersion < 14) {
    bars = std::make_unique<qt::CommandBarsView>(
        explorer->CommandBars(), window,
        [&host](bool shift, bool ctrl) { host.keys().set(shift, ctrl); });
    // A command-bar click may have changed the mails, so the list is refreshed.
    bars->clicked = [&window] { window.refresh(); };
  } else {
    window.setRibbon(new qt::RibbonBar(
        qt::parseRibbonMarkup(host.addin().GetCustomUI("Microsoft.Outlook.Explorer")),
        addinCallbacks(host, window)));
  }
  const bool german = gui.ui().language() == qt::Language::German;
  // The item windows get their own hooks; the toolbar's come from a second call, kept in `actions`
  // for the window's lifetime.
  qt::ItemWindows itemWindows(host.application().Inspectors(), itemWindowHooks(host, window),
                              gui.ui().language());
  qt::ItemWindowHooks actions = itemWindowHooks(host, window);
  addMailActions(window, actions, german);
  window.show();
  // Returns once the window is hidden, whether by the user closing it or an accepted close
  // request.
  gui.runUntil([&window] { return !window.isVisible(); });
  // Any error the add-in reported since it was loaded counts, including errors from before the
  // window opened.
  return host.errorReports() > 0 ? kExitErrors : kExitOk;
}

}  // namespace qb::app
