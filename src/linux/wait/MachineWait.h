// The machine's one wait. The door's loops poll, as they were written; the keyboard
// hands each pass to pass(). When a party has something in hand, the wait only looks
// at everything, without waiting, every kBusyLookIntervalMs. Otherwise it lets the
// parties flush, then blocks in one ppoll() over the signal descriptor and what every
// party watches, until one of them has something or the nearest of their deadlines
// comes, and hands the readiness back. There is no fixed tick: an idle door sleeps
// until an event.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "linux/os/SteadyClock.h"
#include "linux/wait/PollSet.h"
#include "linux/wait/WaitParty.h"

namespace lnx {

class MachineWait {
 public:
  static constexpr int kNoLongestWait = -1;
  static constexpr uint64_t kBusyLookIntervalMs = 10;

  // longestWaitMs bounds every wait (for tests); kNoLongestWait leaves waits to events
  // and deadlines.
  explicit MachineWait(int longestWaitMs = kNoLongestWait) : longestWaitMs_(longestWaitMs) {}
  MachineWait(const MachineWait&) = delete;
  MachineWait& operator=(const MachineWait&) = delete;

  // Parties take part in the order they join, until the wait ends (not owned).
  void join(WaitParty& party) { parties_.push_back(&party); }

  // The door's loop has passed once.
  void loopPassed();
  // Waits, or looks without waiting while the door has something in hand (at most every
  // kBusyLookIntervalMs). False when it did neither.
  bool pass();

  static uint64_t nowMicroseconds() { return steadyMicroseconds(); }

 private:
  bool inHand();
  std::optional<uint64_t> wakeAt();
  // One ppoll() over everything, up to the time given (none: until an event; now: a look).
  void look(std::optional<uint64_t> untilMicroseconds);

  std::vector<WaitParty*> parties_;
  int longestWaitMs_;
  PollSet set_;
  uint64_t lastLook_ = 0;
};

} // namespace lnx
