#pragma once

#include "host/platform/KeyState.h"

namespace qb::desktop {

// The modifier state as the host last saw it. The desktop host updates it from its key events,
// the command line sets it from its options; the add-in only reads it.
class HostKeyState : public KeyState {
 public:
  void set(bool shift, bool ctrl) {
    shift_ = shift;
    ctrl_ = ctrl;
  }
  bool shiftDown() const override { return shift_; }
  bool ctrlDown() const override { return ctrl_; }

 private:
  bool shift_ = false;
  bool ctrl_ = false;
};

}  // namespace qb::desktop
