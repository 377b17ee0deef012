#pragma once

#include <string>

#include "host/AddinContext.h"
#include "host/platform/Signal.h"

namespace qb {

class ComAddIn;

// Whoever decides whether the last main window may close.
class clsIAppEvents {
 public:
  virtual ~clsIAppEvents() = default;
  virtual void BeforeClose(bool& cancel) = 0;
};

// Holds back the close of the main window until the clean-up it asks for has run: it replaces
// the window's message procedure and watches the old menu's Close buttons.
class clsKeeper : public clsIAppEvents {
 public:
  explicit clsKeeper(ComAddIn& addin);
  ~clsKeeper() override;

  void SetCallback(clsIAppEvents* callback) { callback_ = callback; }
  // Watches the top window whose text is the explorer's caption (a caption with "*" is matched
  // as a pattern). False when no such window exists.
  bool StartWatching(const Ref<ol::Explorer>& explorer);
  void StopWatching();
  bool Watching() const { return watching_; }
  // Asks the callback; true lets the close go on (and stops watching).
  bool QueryClose();
  void BeforeClose(bool& cancel) override;

 private:
  void WatchMenuButton(const Ref<ol::CommandBars>& bars);
  void watchButton(const Ref<ol::CommandBarControl>& button, Connection& connection);

  ComAddIn& addin_;
  clsIAppEvents* callback_ = nullptr;
  bool watching_ = false;
  Ref<ol::CommandBarControl> m_cmdClose;
  Ref<ol::CommandBarControl> m_cmdCloseAndLogoff;
  Connection closeClick_;
  Connection closeAndLogoffClick_;
};

// Matches a window text against a caption the way the close watcher does: equal without regard
// to letter case, or, when the caption holds "*", as a pattern where "*" is any run and "?" any
// one character.
bool CaptionMatches(const std::string& caption, const std::string& windowText);

}  // namespace qb
