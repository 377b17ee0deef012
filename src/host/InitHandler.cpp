/*
 * Runs the first explorer's initialisation. The main window's handle is written on every call. The
 * update check, watchers, style-sheet copy, first-run defaults and keeper run once per connection,
 * guarded by the AddInLoaded setting that OnConnection clears.
 */
#include "host/InitHandler.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "engine/CompatibilityMode.h"
#include "host/ComAddIn.h"
#include "host/Lifecycle.h"
#include "host/Messages.h"
#include "host/clsApplication.h"
#include "host/clsKeeper.h"
#include "maintenance/TempFolders.h"
#include "monitor/FolderWatchers.h"
#include "settings/WellKnownFolders.h"

namespace qb {
namespace {

namespace fs = std::filesystem;

// Compares byte by byte through std::tolower; strings of different length never match.
bool equalNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

void CheckUpdate(AddinContext& ctx) {
  // Compares the machine's recorded UpdateVersion with the running version. A matching start sets
  // ShowUpdateHint. The first mismatching start after that shows the message and clears the
  // setting. Later mismatching starts stay quiet until the versions match again.
  const std::string installed = settings::MachineSetting(ctx.platform.registry, "UpdateVersion");
  if (installed == ctx.state.fileVersion) {
    ctx.settings.setBool("General", "ShowUpdateHint", true);
    return;
  }
  if (ctx.settings.getBool("General", "ShowUpdateHint")) {
    MsgBox(ctx,
           ctx.text("Das letzte Update wurde nicht richtig installiert.\r\n\r\n"
                    "Bitte laden Sie das Programm erneut herunter\r\n"
                    "und installieren Sie es noch einmal.",
                    "The last update was not installed correctly.\r\n\r\n"
                    "Please download and install the program again."),
           16, "Quillbox");
  }
  ctx.settings.setBool("General", "ShowUpdateHint", false);
}

// The style sheet of the picture view and the comments lives in the user's application-data
// folder, where the user may change it; the program's copy is only the starting point.
void CopyStyleSheet(AddinContext& ctx) {
  // If the folder cannot be determined, its error text is shown and nothing is copied.
  const auto appData = settings::GetAppDataFolder(ctx.platform.knownFolders, ctx.state.language);
  if (!appData.error.empty()) {
    MsgBox(ctx, appData.error, 16);
    return;
  }
  std::error_code ec;
  // A style.css already there, in any letter case, is kept. An unreadable folder yields no
  // entries, so the copy is then attempted.
  for (const auto& entry : fs::directory_iterator(appData.path, ec)) {
    if (equalNoCase(entry.path().filename().string(), "style.css")) return;
  }
  const std::string program = settings::GetProgramFolder(ctx.platform.registry);
  if (program.empty()) return;
  // Any copy error is left in ec and not acted on.
  fs::copy_file(program + "style.css", appData.path + "style.css", ec);
}

void FirstRun(AddinContext& ctx) {
  // Runs only while FirstRun is set. The flag is cleared before the defaults are copied, so they
  // are not copied again on a later start.
  if (!ctx.settings.getBool("General", "FirstRun")) return;
  GetCompatibilityMode(ctx);
  if (ctx.state.hostMajorVersion > 11) DisableHyperlinkWarning(ctx);
  ctx.settings.setBool("General", "FirstRun", false);

  auto& registry = ctx.platform.registry;
  // Copies the machine's AutoUpdate value into the shared settings, then reads it back and stores
  // "On" when it is empty; the menu-bar option below follows the same pattern with true.
  ctx.settings.setIn(settings::kAppShared, "Settings", "AutoUpdate",
                     settings::MachineSetting(registry, "AutoUpdate"));
  if (ctx.store.get(settings::kAppShared, "Settings", "AutoUpdate").empty()) {
    ctx.settings.setIn(settings::kAppShared, "Settings", "AutoUpdate", "On");
  }
  ctx.settings.set("Options", "OptionsCheckBoxMenuBar",
                   settings::MachineSetting(registry, "MenuBar"));
  if (ctx.store.get(settings::kAppQuillbox, "Options", "OptionsCheckBoxMenuBar").empty()) {
    ctx.settings.setBool("Options", "OptionsCheckBoxMenuBar", true);
  }
}

}  // namespace

void InitHandler(ComAddIn& addin, clsExplorer& wrapper) {
  AddinContext& ctx = addin.context();
  // Comes before the AddInLoaded check, so every call refreshes the stored main-window handle.
  WriteMainWindowHandle(ctx);
  if (ctx.settings.getBool("General", "AddInLoaded")) return;
  ctx.settings.setBool("General", "AddInLoaded", true);

  CheckUpdate(ctx);
  // Only one inspector watcher is installed per explorer wrapper.
  if (!wrapper.inspectorWatcher()) wrapper.setInspectorWatcher(std::make_unique<clsInit>(addin));
  WatchFolders(ctx);
  CopyStyleSheet(ctx);
  FirstRun(ctx);
  if (!addin.keeper()) {
    // The keeper is given itself as callback before it starts watching this explorer, and only
    // then handed to the add-in to own.
    auto keeper = std::make_unique<clsKeeper>(addin);
    keeper->SetCallback(keeper.get());
    keeper->StartWatching(wrapper.explorer());
    addin.setKeeper(std::move(keeper));
  }
}

}  // namespace qb
