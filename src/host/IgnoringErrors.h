#pragma once

#include <exception>

namespace qb {

// Runs one step of work that must not stop the steps after it (winding down, releasing a
// window's objects, a button's command): whatever it throws is dropped.
template <class Step>
void IgnoringErrors(Step&& step) {
  try {
    step();
  } catch (const std::exception&) {
  }
}

}  // namespace qb
