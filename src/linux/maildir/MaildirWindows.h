#pragma once

#include <map>
#include <memory>
#include <optional>

#include "host/platform/HostWindows.h"
#include "host/platform/OutlookUi.h"

namespace qb::maildir {

// The host's top-level windows: each open explorer is a main window of class "rctrl_renwnd32"
// whose text is the explorer's caption. The user's close request of a main window goes through
// requestClose, which asks a hooked window's procedure first, as a replaced message procedure
// sees WM_CLOSE on Windows.
class MaildirWindows : public HostWindows {
 public:
  explicit MaildirWindows(Ref<ol::Explorers> explorers) : explorers_(std::move(explorers)) {}

  std::vector<TopWindow> topWindows() override;
  bool hookClose(long handle, CloseHook hook) override;
  void unhookClose() override;
  long hookedWindow() const override { return hooked_; }

  // The window of an explorer; 0 when it is not open.
  long handleOf(const Ref<ol::Explorer>& explorer);
  // The user closes the explorer's window (close box, Alt+F4, the window manager). False when
  // the hooked procedure refused; the window then stays open.
  bool requestClose(const Ref<ol::Explorer>& explorer);
  // The session ends (logout): a hooked procedure restores itself and every window closes.
  void endSession();

 private:
  Ref<ol::Explorer> explorerOf(long handle);

  Ref<ol::Explorers> explorers_;
  std::map<const ol::Explorer*, long> handles_;
  long nextHandle_ = 0x10010;
  long hooked_ = 0;
  CloseHook hook_;
};

}  // namespace qb::maildir
