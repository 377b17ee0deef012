/*
 * Connection-level helpers on the AddinContext: the host's major version and interface language,
 * the flagged dialogs, the main window's handle, and the security manager and RDO session. The
 * last two are created on first need, kept in the context, and absorb their own failures.
 */
#include "host/Lifecycle.h"

#include <cstdlib>
#include <iterator>

#include "host/Messages.h"
#include "settings/WellKnownFolders.h"

namespace qb {
namespace {

// Every dialog that has a window-open flag.
constexpr const char* kFlaggedForms[] = {
    "frmAskUser",     "frmChooseAction",      "frmDebug",         "frmFTPServer",
    "frmMoveFolder",  "frmMoveOLKFolder",     "frmMsgBox",        "frmPathSettings",
    "frmPhrases",     "frmPrintAttachments",  "frmPrinter",       "frmRecipientEnter",
    "frmReset",       "frmSelectAttachments", "frmSetupBeginner", "frmSetupExpert",
    "frmStatus",      "frmStoreWarning",      "frmSwapOut",       "frmTextEditor",
    "frmWatchFolders"};

// The dialogs closed when the work winds down, in the order they are closed.
constexpr const char* kClosedForms[] = {
    "frmAskUser",           "frmChooseAction",   "frmDebug",
    "frmMoveFolder",        "frmMoveOLKFolder",  "frmMsgBox",
    "frmPathSettings",      "frmPhrases",        "frmPrintAttachments",
    "frmPrinter",           "frmRecipientEnter", "frmReset",
    "frmSelectAttachments", "frmSetupBeginner",  "frmSetupExpert",
    "frmStoreWarning",      "frmStatus",         "frmSwapOut",
    "frmWatchFolders"};

constexpr const char* kMainWindowClass = "rctrl_renwnd32";

}  // namespace

int HostMajorVersion(const std::string& versionText) {
  // Reads only the first two characters: "16.0" gives 16, "9.0.0" gives 9 because atoi stops at
  // the dot, and empty or non-numeric text gives 0.
  return std::atoi(versionText.substr(0, 2).c_str());
}

std::string ChooseLanguage(AddinContext& ctx) {
  // A stored language wins, with the machine setting passed as the fallback; the host is asked
  // only when both are empty, and ID 1031 picks German.
  std::string language = ctx.store.get(settings::kAppQuillbox, "General", "Language",
                                       settings::MachineSetting(ctx.platform.registry, "Language"));
  if (!language.empty()) return language;
  try {
    if (ctx.application->LanguageSettings()->LanguageID(ol::msoLanguageIDUI) == 1031)
      return "German";
  } catch (const std::exception&) {
    // A host that cannot say its interface language gets the English texts.
  }
  return "English";
}

void ResetAllForms(AddinContext& ctx) {
  ctx.forms.resetFlags({std::begin(kFlaggedForms), std::end(kFlaggedForms)});
}

void CloseAllForms(AddinContext& ctx) {
  // Closes the nineteen dialogs of kClosedForms, then passes all twenty-one flagged names,
  // frmFTPServer and frmTextEditor included, to resetFlags.
  ctx.forms.closeFlagged({std::begin(kClosedForms), std::end(kClosedForms)});
  ResetAllForms(ctx);
}

void UnloadForm(AddinContext& ctx, const std::string& formName) {
  ctx.forms.unload(formName);
}

void WriteMainWindowHandle(AddinContext& ctx) {
  // The first top window of that class wins; if none is found, hwndOutlook keeps its previous
  // value.
  for (const TopWindow& window : ctx.platform.windows.topWindows()) {
    if (window.className == kMainWindowClass) {
      ctx.settings.setIn(settings::kAppShared, "General", "hwndOutlook",
                         std::to_string(window.handle));
      return;
    }
  }
}

void SetSecurity(AddinContext& ctx, const std::string& mode) {
  try {
    // If creation throws, the manager stays empty and the next call tries again. Only the mode
    // "Off" disables the warnings; any other text enables them.
    if (!ctx.securityManager) ctx.securityManager = ctx.platform.components.CreateSecurityManager();
    ctx.securityManager->SetDisableOOMWarnings(mode == "Off");
  } catch (const std::exception&) {
    // Without the switch the host's own prompts stay on; the work goes on.
  }
}

Ref<safe::RDOSession> StartRDOSession(AddinContext& ctx) {
  // A failed attempt leaves the session empty and is returned that way, so the next call retries
  // and shows the message again.
  if (ctx.rdoSession) return ctx.rdoSession;
  try {
    auto session = ctx.platform.components.CreateRDOSession();
    // Host major version 9 logs on by itself; any other version, 0 included, attaches to the
    // host's own session.
    if (ctx.state.hostMajorVersion == 9) {
      session->Logon("", "", false, false, 0);
    } else {
      session->SetMAPIOBJECT(ctx.application->Session()->MAPIOBJECT());
    }
    ctx.rdoSession = session;
  } catch (const std::exception&) {
    MsgBox(
        ctx,
        ctx.text(
            "Fehler beim Anmelden am Outlook-Profil.\r\nBitte installieren Sie das Programm neu.",
            "Error while loggin on to the Outlook profile.\r\nPlease reinstall the program."),
        16);
  }
  return ctx.rdoSession;
}

}  // namespace qb
