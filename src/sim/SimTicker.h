#pragma once
#include <cstdint>

#include "pc/Ticker.h"

namespace sim {

// A microsecond time source that moves only when a test moves it.
class SimTicker : public pc::Ticker {
 public:
  uint64_t nowMicroseconds() override { return now_; }
  void set(uint64_t microseconds) { now_ = microseconds; }
  void advance(uint64_t microseconds) { now_ += microseconds; }

 private:
  uint64_t now_ = 0;
};

} // namespace sim
