#pragma once
#include <utility>

#include "pc/Clock.h"

namespace lnx {

// The DOS clock from the host's local time. It notes when the door reads the time of day:
// a door that watches the clock needs the machine to wake for its next tick.
class LinuxClock : public pc::Clock {
 public:
  pc::TimeOfDay timeOfDay() override;
  pc::DosDate date() override;
  // True once after the door has read the time of day.
  bool takeTimeRead() { return std::exchange(timeRead_, false); }

 private:
  bool timeRead_ = false;
};

} // namespace lnx
