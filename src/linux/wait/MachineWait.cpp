/*
 * Runs the machine's wait: pass asks the parties whether work is in hand, then either takes a
 * quick look or lets them flush and sleeps. Both ways end in look, which rebuilds the poll set,
 * polls once and hands the results to every party. Times are steady-clock microseconds, and an
 * empty time means no limit.
 */
#include "linux/wait/MachineWait.h"

#include <poll.h>

#include <algorithm>
#include <ctime>

#include "linux/os/Signals.h"

namespace lnx {
namespace {

constexpr uint64_t kMicrosecondsPerMs = 1000;

void takeEarlier(std::optional<uint64_t>& until, std::optional<uint64_t> other) {
  if (other)
    until = until ? std::min(*until, *other) : *other;
}

} // namespace

void MachineWait::loopPassed() {
  for (WaitParty* party : parties_)
    party->loopPassed();
}

bool MachineWait::pass() {
  const uint64_t now = nowMicroseconds();
  if (inHand()) {
    // With the last look at 50,000 and now at 57,000, 7,000 is below 10,000, so the pass returns
    // without touching a party's flush or poll hooks.
    if (now - lastLook_ < kBusyLookIntervalMs * kMicrosecondsPerMs)
      return false;
    for (WaitParty* party : parties_)
      party->beforeLook();
    // The time is already reached when look reads the clock again, so the timeout is zero and
    // ppoll does not block.
    look(now);
    return true;
  }
  // The caller's echo leaves first, the sysop's frame after it.
  for (WaitParty* party : parties_)
    party->beforeLook();
  for (WaitParty* party : parties_)
    party->beforeWait();
  look(wakeAt());
  for (WaitParty* party : parties_)
    party->afterWait();
  return true;
}

bool MachineWait::inHand() {
  return std::any_of(parties_.begin(), parties_.end(),
                     [](WaitParty* party) { return party->inHand(); });
}

std::optional<uint64_t> MachineWait::wakeAt() {
  std::optional<uint64_t> until;
  for (WaitParty* party : parties_)
    takeEarlier(until, party->wakeAtMicroseconds());
  if (longestWaitMs_ != kNoLongestWait)
    takeEarlier(until,
                nowMicroseconds() + static_cast<uint64_t>(longestWaitMs_) * kMicrosecondsPerMs);
  return until;
}

void MachineWait::look(std::optional<uint64_t> untilMicroseconds) {
  set_.clear();
  const std::size_t signals = set_.add(signalDescriptor(), POLLIN);
  for (WaitParty* party : parties_)
    party->watch(set_);
  timespec timeout{};
  timespec* bound = nullptr;
  if (untilMicroseconds) {
    const uint64_t now = nowMicroseconds();
    // The subtraction is unsigned: a deadline already past would wrap round to an enormous wait,
    // so it counts as 0.
    const uint64_t left = *untilMicroseconds > now ? *untilMicroseconds - now : 0;
    timeout.tv_sec = static_cast<time_t>(left / 1'000'000);
    // With 2,500,000 left, tv_sec is 2 and tv_nsec is 500,000,000. When no time was given, bound
    // stays null and ppoll waits for an event.
    timeout.tv_nsec = static_cast<long>(left % 1'000'000 * 1000);
    bound = &timeout;
  }
  // A signal that interrupts the wait also wrote to the signal descriptor, so EINTR is
  // only an early end; the results are cleared so nothing stale is read.
  if (::ppoll(set_.data(), set_.size(), bound, nullptr) < 0)
    set_.clearResults();
  if (set_.revents(signals) != 0)
    drainSignalDescriptor();
  for (WaitParty* party : parties_)
    party->ready(set_);
  // Read after the parties' ready hooks, so the time they take does not use up the interval before
  // the next busy look.
  lastLook_ = nowMicroseconds();
}

} // namespace lnx
