#pragma once

namespace qb {

// Which modifier keys are held down at this moment. A command reads them when it starts and
// picks its variant by them.
class KeyState {
 public:
  virtual ~KeyState() = default;

  virtual bool shiftDown() const = 0;
  virtual bool ctrlDown() const = 0;
};

}  // namespace qb
