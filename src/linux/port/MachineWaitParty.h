#pragma once
#include "linux/port/LinuxSerial.h"
#include "linux/os/LinuxClock.h"
#include "linux/wait/WaitParty.h"

namespace lnx {

// The caller's side of the machine's wait, and the door's clock: the lines' descriptors,
// the bytes the serial board and the lines hold, and the clock's next tick when the door
// watches it.
class MachineWaitParty : public WaitParty {
 public:
  // The DOS clock moves in ticks of 65536 / 1193182 s; a door watching it sees nothing
  // new between two.
  static constexpr uint64_t kClockTickMicroseconds = 54'925;

  MachineWaitParty(LinuxSerial& serial, LinuxClock& clock) : serial_(serial), clock_(clock) {}

  void loopPassed() override { serial_.loopPassed(); }
  bool inHand() override { return serial_.inputWaiting(); }
  std::optional<uint64_t> wakeAtMicroseconds() override;
  void beforeLook() override { serial_.flushLines(); }
  void watch(PollSet& set) override { serial_.watch(set); }
  void ready(const PollSet& set) override { serial_.ready(set); }

 private:
  LinuxSerial& serial_;
  LinuxClock& clock_;
};

} // namespace lnx
