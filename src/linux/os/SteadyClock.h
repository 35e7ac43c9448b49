// The steady clock every timer of the Linux side reads: the UART's pacing, the machine's
// wait and its deadlines, the lines' pauses.
#pragma once
#include <chrono>
#include <cstdint>

namespace lnx {

inline uint64_t steadyMicroseconds() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

inline uint64_t steadyMilliseconds() { return steadyMicroseconds() / 1000; }

} // namespace lnx
