#pragma once
#include <cstdint>
#include <optional>

#include "linux/wait/PollSet.h"

namespace lnx {

// What takes part in the machine's one wait beside the keyboard and the signal pipe: the
// caller's lines, and what the door holds that it has not handled yet.
class WaitParty {
 public:
  virtual ~WaitParty() = default;
  // The door's loop has passed once: it looks at its keyboard once a pass.
  virtual void loopPassed() = 0;
  // True when the door has something to do now, so the machine must not wait.
  virtual bool inHand() = 0;
  // The time (steady clock, microseconds) the wait must end by though nothing happens.
  virtual std::optional<uint64_t> wakeAtMicroseconds() = 0;
  // The flush points before a wait.
  virtual void beforeWait() = 0;
  virtual void watch(PollSet& set) = 0;
  // After every wait and every look without waiting.
  virtual void ready(const PollSet& set) = 0;
};

} // namespace lnx
