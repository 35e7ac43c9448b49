#pragma once
#include <functional>

#include "linux/LinuxClock.h"
#include "linux/LinuxSerial.h"
#include "linux/WaitParty.h"

namespace lnx {

// The caller's side of the machine's wait, and the door's: the lines' descriptors, the
// bytes the serial devices and the lines hold, what the door holds in its own buffers
// (asked through the busy check), and the clock when the door watches it.
class MachineWaitParty : public WaitParty {
 public:
  // The DOS clock moves in ticks of 65536 / 1193182 s; a door watching it sees nothing
  // new between two.
  static constexpr uint64_t kClockTickMicroseconds = 54'925;

  MachineWaitParty(LinuxSerial& serial, LinuxClock& clock) : serial_(serial), clock_(clock) {}

  // True when the door holds a received byte of its own (a driver's ring).
  void setDoorBusyCheck(std::function<bool()> busy) { busy_ = std::move(busy); }

  void loopPassed() override { serial_.loopPassed(); }
  bool inHand() override;
  std::optional<uint64_t> wakeAtMicroseconds() override;
  void beforeWait() override { serial_.flushLines(); }
  void watch(PollSet& set) override { serial_.watch(set); }
  void ready(const PollSet& set) override { serial_.ready(set); }

 private:
  LinuxSerial& serial_;
  LinuxClock& clock_;
  std::function<bool()> busy_;
};

} // namespace lnx
