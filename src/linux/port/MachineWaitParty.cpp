/*
 * Sets the machine's deadline: the serial side's, or one clock tick from now if that is sooner and
 * takeTimeRead reports true.
 */
#include "linux/port/MachineWaitParty.h"

namespace lnx {

std::optional<uint64_t> MachineWaitParty::wakeAtMicroseconds() {
  std::optional<uint64_t> wake = serial_.wakeAtMicroseconds();
  if (clock_.takeTimeRead()) {
    const uint64_t tick = serial_.nowMicroseconds() + kClockTickMicroseconds;
    if (!wake || tick < *wake)
      wake = tick;
  }
  return wake;
}

} // namespace lnx
