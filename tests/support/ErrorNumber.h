#pragma once

#include <utility>

#include "host/platform/Error.h"

namespace qb::test {

// The host's error number a call fails with; 0 when it does not fail.
template <typename Call>
long errorNumber(Call&& call) {
  try {
    std::forward<Call>(call)();
  } catch (const PlatformError& e) {
    return e.number();
  }
  return 0;
}

}  // namespace qb::test
