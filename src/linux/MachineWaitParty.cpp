#include "linux/MachineWaitParty.h"

namespace lnx {

// The devices and lines first: once they hold nothing, no byte can move into the door's
// ring while its own check runs, so a byte is never left behind a wait.
bool MachineWaitParty::inHand() { return serial_.receiveInHand() || (busy_ && busy_()); }

std::optional<uint64_t> MachineWaitParty::wakeAtMicroseconds() {
  std::optional<uint64_t> wake = serial_.wakeAtMicroseconds();
  if (clock_.takeTimeRead()) {
    const uint64_t tick = serial_.ticker.nowMicroseconds() + kClockTickMicroseconds;
    if (!wake || tick < *wake)
      wake = tick;
  }
  return wake;
}

} // namespace lnx
