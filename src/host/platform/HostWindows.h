#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qb {

// The host's top-level windows as the window functions see them. Handles are small positive
// numbers that stay valid while the window exists; 0 is no window.
struct TopWindow {
  long handle = 0;
  std::string className;  // an explorer's main window has class "rctrl_renwnd32"
  std::string text;       // its caption
};

// What a replaced message procedure learns of a window: a close request, which it may refuse
// (answer false), and the end of the session.
struct CloseHook {
  std::function<bool()> queryClose;
  std::function<void()> endSession;
};

class HostWindows {
 public:
  virtual ~HostWindows() = default;
  virtual std::vector<TopWindow> topWindows() = 0;
  // Replaces the message procedure of one window, as subclassing does: one window at a time, so
  // hooking a second window first restores the first. False when no such window exists.
  virtual bool hookClose(long handle, CloseHook hook) = 0;
  // Restores the original procedure; harmless when nothing is hooked.
  virtual void unhookClose() = 0;
  virtual long hookedWindow() const = 0;
};

}  // namespace qb
