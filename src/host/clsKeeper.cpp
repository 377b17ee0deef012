/*
 * Holds back the close of the main explorer window until the callback agrees. StartWatching finds
 * the top window whose text matches the explorer's caption, hooks its close message and connects
 * the Click events of the menu's Close buttons. Both routes go through QueryClose. A refusal
 * leaves everything hooked, while an agreement or the end of the session calls StopWatching, which
 * unhooks and drops every connection and button reference.
 */
#include "host/clsKeeper.h"

#include <cctype>

#include "host/ComAddIn.h"
#include "host/clsApplication.h"
#include "maintenance/TempFolders.h"

namespace qb {
namespace {

constexpr long kCloseButtonId = 1891;
constexpr long kCloseAndLogoffButtonId = 752;

char fold(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Recursive case-folded match: at "*" it tries the rest of the pattern at each position of s, the
// end included, so "a*" matches both "a" and "abc".
bool patternMatches(const char* p, const char* s) {
  for (; *p; ++p, ++s) {
    if (*p == '*') {
      for (const char* rest = s;; ++rest) {
        if (patternMatches(p + 1, rest)) return true;
        if (!*rest) return false;
      }
    }
    // "?" needs one character, so it fails once s has ended.
    if (!*s || (*p != '?' && fold(*p) != fold(*s))) return false;
  }
  return !*s;
}

}  // namespace

bool CaptionMatches(const std::string& caption, const std::string& windowText) {
  if (caption.find('*') != std::string::npos) {
    return patternMatches(caption.c_str(), windowText.c_str());
  }
  // Without any "*", a "?" in the caption is compared as an ordinary character.
  return caption.size() == windowText.size() &&
         std::equal(caption.begin(), caption.end(), windowText.begin(),
                    [](char a, char b) { return fold(a) == fold(b); });
}

clsKeeper::clsKeeper(ComAddIn& addin) : addin_(addin) {}

clsKeeper::~clsKeeper() {
  StopWatching();
}

bool clsKeeper::StartWatching(const Ref<ol::Explorer>& explorer) {
  // Calling StopWatching first ensures repeated starts leave one hook and one set of connections.
  StopWatching();
  HostWindows& windows = addin_.context().platform.windows;
  const std::string caption = explorer->Caption();
  for (const TopWindow& window : windows.topWindows()) {
    if (!CaptionMatches(caption, window.text)) continue;
    WatchMenuButton(explorer->CommandBars());
    CloseHook hook;
    hook.queryClose = [this] { return QueryClose(); };
    hook.endSession = [this] { StopWatching(); };
    // Only the first matching window is tried. When hookClose fails, false is returned while the
    // button connections made above stay in place.
    watching_ = windows.hookClose(window.handle, std::move(hook));
    return watching_;
  }
  return false;
}

void clsKeeper::StopWatching() {
  if (watching_) addin_.context().platform.windows.unhookClose();
  watching_ = false;
  closeClick_.reset();
  closeAndLogoffClick_.reset();
  m_cmdClose.reset();
  m_cmdCloseAndLogoff.reset();
}

void clsKeeper::WatchMenuButton(const Ref<ol::CommandBars>& bars) {
  if (!bars) return;
  m_cmdClose = bars->FindControl(ol::msoControlButton, kCloseButtonId);
  watchButton(m_cmdClose, closeClick_);
  // The close-and-logoff button is looked up only under host major version 9.
  if (addin_.context().state.hostMajorVersion == 9) {
    m_cmdCloseAndLogoff = bars->FindControl(ol::msoControlButton, kCloseAndLogoffButtonId);
    watchButton(m_cmdCloseAndLogoff, closeAndLogoffClick_);
  }
}

void clsKeeper::watchButton(const Ref<ol::CommandBarControl>& button, Connection& connection) {
  if (!button) return;
  connection = Connect(button->Events().Click, [this](Ref<ol::CommandBarControl>, bool& cancel) {
    if (!QueryClose()) cancel = true;
  });
}

bool clsKeeper::QueryClose() {
  bool cancel = false;
  if (callback_) callback_->BeforeClose(cancel);
  // A refusal keeps watching, so the next close request asks again.
  if (cancel) return false;
  StopWatching();
  return true;
}

void clsKeeper::BeforeClose(bool& cancel) {
  AddinContext& ctx = addin_.context();
  // Only the last main window matters.
  if (ctx.application && ctx.application->Explorers()->Count() > 1) return;
  if (ctx.settings.getBool("Options", "ExtrasCheckBoxAttachmentsFolderEmpty")) {
    cancel = ExtrasAttachmentsFolderEmpty(ctx, -1);
  }
}

}  // namespace qb
