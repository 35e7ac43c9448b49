// The UART model's time source on Linux: the steady clock.
#pragma once
#include <chrono>

#include "pc/Ticker.h"

namespace lnx {

class SteadyTicker : public pc::Ticker {
 public:
  uint64_t nowMicroseconds() override {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
  }
};

} // namespace lnx
