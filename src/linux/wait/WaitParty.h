#pragma once
#include <cstdint>
#include <optional>

#include "linux/wait/PollSet.h"

namespace lnx {

// One party to the machine's one wait (MachineWait): the caller's lines, the
// keyboard, each sysop view, the sysop's frame, a deadline. Each says what it has in
// hand, what it watches and by when the wait must end; each hook it has no use for
// does nothing.
class WaitParty {
 public:
  virtual ~WaitParty() = default;
  // The door's loop has passed once: it looks at its keyboard once a pass.
  virtual void loopPassed() {}
  // True when the door has something to do now, so the machine must not wait.
  virtual bool inHand() { return false; }
  // The flush points before every look, with or without a wait.
  virtual void beforeLook() {}
  // Before a wait only, once every party's beforeLook is done: the sysop's frame.
  virtual void beforeWait() {}
  // The time (steady clock, microseconds) the wait must end by though nothing happens;
  // asked after beforeWait.
  virtual std::optional<uint64_t> wakeAtMicroseconds() { return std::nullopt; }
  virtual void watch(PollSet& /*set*/) {}
  // After every wait and every look without waiting.
  virtual void ready(const PollSet& /*set*/) {}
  // After a wait only.
  virtual void afterWait() {}
};

} // namespace lnx
