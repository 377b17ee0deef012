#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

// What a fuzz target asserts about the code it drives. A broken property aborts, so that
// libFuzzer keeps the input as a crash, whatever the build's NDEBUG says.
#define FUZZ_CHECK(condition, what)                                                   \
  do {                                                                                \
    if (!(condition)) {                                                               \
      std::fprintf(stderr, "fuzz property broken at %s:%d: %s\n", __FILE__, __LINE__, \
                   std::string(what).c_str());                                        \
      std::abort();                                                                   \
    }                                                                                 \
  } while (0)
