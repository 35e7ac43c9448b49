#pragma once
#include <cstdio>
#include <cstdlib>

namespace fuzz {

// Stops the run with a message libFuzzer shows beside the crash.
[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::abort();
}

} // namespace fuzz
