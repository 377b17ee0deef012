/*
 * Holds the add-in's single AddinContext and answers the host's connection callbacks. OnConnection
 * prepares a fresh connection, OnStartupComplete builds the application wrapper, and
 * OnBeginShutdown tears things down in a fixed order. The ribbon calls go to the free functions of
 * the same names, with the context.
 */
#include "host/ComAddIn.h"

#include "commands/ManualCommands.h"
#include "commands/Ribbon.h"
#include "dialogs/frmPathSettings.h"
#include "dialogs/frmSetupBeginner.h"
#include "host/Lifecycle.h"
#include "host/ResponseTracking.h"
#include "host/clsApplication.h"
#include "host/clsInspWrap.h"
#include "host/clsKeeper.h"
#include "maintenance/StoreWarning.h"
#include "maintenance/frmStoreWarning.h"
#include "settings/Migrations.h"

namespace qb {

ComAddIn::ComAddIn(PlatformServices& services) : ctx_(services) {
  // Wires the upper-layer commands into the context so that lower dialogs can reach them; the
  // path-settings command always opens the e-mail variant (true), owned by the given form.
  ctx_.commands.Setup_Click = Setup_Click;
  ctx_.commands.ShowPathSettingsForEmails = [](AddinContext& ctx, forms::Form* owner) {
    ShowPathSettingsForm(ctx, true, owner);
  };
  ctx_.commands.ShowStoreWarning = ShowFrmStoreWarning;
}

ComAddIn::~ComAddIn() {
  // The timer's tick refers to this add-in's context.
  DisableTimer(ctx_);
}

clsInspWraps& ComAddIn::inspWraps() {
  if (!inspWraps_) inspWraps_ = std::make_unique<clsInspWraps>(*this);
  return *inspWraps_;
}

void ComAddIn::releaseInspWraps() {
  inspWraps_.reset();
}

void ComAddIn::setKeeper(std::unique_ptr<clsKeeper> keeper) {
  keeper_ = std::move(keeper);
}

void ComAddIn::OnConnection(Ref<ol::Application> application, int,
                            const std::vector<std::string>&) {
  // Cleared so that InitHandler, which returns early while AddInLoaded is set, runs its
  // once-per-connection part again.
  ctx_.settings.setBool("General", "AddInLoaded", false);
  ctx_.application = std::move(application);
  // When there is no factory, or it gives nullptr, errorReporter stays empty, and ReportError then
  // simply ends the procedure.
  if (ctx_.platform.createErrorReporter) ctx_.errorReporter = ctx_.platform.createErrorReporter();
  ctx_.settings.removeSection("EntryIDs");
  try {
    // A failing Version call leaves 0, so branches on a particular version (== 9, > 11) are not
    // taken.
    ctx_.state.hostMajorVersion = HostMajorVersion(ctx_.application->Version());
  } catch (const std::exception&) {
    ctx_.state.hostMajorVersion = 0;
  }
  // Comes after application is set, because ChooseLanguage may ask the host for its interface
  // language.
  ctx_.state.language = ChooseLanguage(ctx_);
  ResetAllForms(ctx_);
}

void ComAddIn::OnStartupComplete(const std::vector<std::string>&) {
  constexpr long kLine = 10;
  try {
    ctx_.state.fileVersion = ctx_.platform.fileVersion;
    settings::RunPendingMigration(ctx_.settings, ctx_.state.language);
    application_ = std::make_unique<clsApplication>(*this);
    if (ctx_.settings.getBool("Options", "ExtrasCheckBoxStoreWarning")) ExtrasCheckStoreSize(ctx_);
  } catch (const std::exception& e) {
    ctx_.ReportError("ComAddIn.OnStartupComplete", e, kLine);
  }
}

void ComAddIn::OnBeginShutdown(const std::vector<std::string>&) {
  // The timer stops first, then the add-in's own wrappers go, and the RDO session and the host
  // application reference are dropped last.
  DisableTimer(ctx_);
  keeper_.reset();
  inspWraps_.reset();
  application_.reset();
  ctx_.rdoSession.reset();
  ctx_.application.reset();
}

void ComAddIn::OnDisconnection(int, const std::vector<std::string>&) {}

void ComAddIn::OnAddInsUpdate(const std::vector<std::string>&) {}

std::string ComAddIn::GetCustomUI(const std::string& ribbonId) {
  try {
    return qb::GetCustomUI(ctx_, ribbonId);
  } catch (const std::exception&) {
    // A failure gives the host empty markup instead of an exception.
    return "";
  }
}

void ComAddIn::RibbonHandler(const Ref<ol::RibbonControl>& control) {
  qb::RibbonHandler(ctx_, control);
}

std::string ComAddIn::ImageHandler(const Ref<ol::RibbonControl>& control) {
  return qb::ImageHandler(ctx_, control);
}

void ComAddIn::CallSetLanguage(const std::string& language) {
  ctx_.settings.set("General", "Language", language);
  ctx_.state.language = language;
  SetLanguage(ctx_);
}

}  // namespace qb
