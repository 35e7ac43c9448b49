#pragma once
#include "pc/Registers.h"

namespace pc {

// A serial driver reached through INT 14h: a FOSSIL driver or the extended driver.
class Int14Service {
 public:
  virtual ~Int14Service() = default;
  virtual void call(Registers& regs) = 0;
};

} // namespace pc
