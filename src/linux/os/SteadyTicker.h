// The UART model's time source on Linux: the steady clock.
#pragma once
#include "linux/os/SteadyClock.h"
#include "pc/Ticker.h"

namespace lnx {

class SteadyTicker : public pc::Ticker {
 public:
  uint64_t nowMicroseconds() override { return steadyMicroseconds(); }
};

} // namespace lnx
