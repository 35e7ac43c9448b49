#pragma once
#include <cstdint>

namespace pc {

// A monotonic time source in microseconds, for the devices that keep time of their own
// (the UART's receive pacing). Settable in tests, the steady clock in use.
class Ticker {
 public:
  virtual ~Ticker() = default;
  virtual uint64_t nowMicroseconds() = 0;
};

} // namespace pc
