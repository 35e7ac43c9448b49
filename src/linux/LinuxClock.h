#pragma once
#include "pc/Clock.h"

namespace lnx {

// The DOS clock from the host's local time.
class LinuxClock : public pc::Clock {
 public:
  pc::TimeOfDay timeOfDay() override;
  pc::DosDate date() override;
};

} // namespace lnx
