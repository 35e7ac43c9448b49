#pragma once
#include <cstdint>

namespace pc {

// Takes received bytes from a line no faster than the line carries them: one character
// time per byte. A byte after a quiet spell is taken at once, so pacing adds no latency
// to typing; within a burst the schedule is kept, so slow polling does not lower the rate:
// a device that looks late takes what the line brought meanwhile, up to
// kCatchUpCharacters of it or kCatchUpMicroseconds' worth, whichever is more (12.5 ms,
// 144 characters at 115200 bps), as a FIFO in front of the UART would.
class ReceivePacer {
 public:
  static constexpr uint64_t kCatchUpCharacters = 48;
  static constexpr uint64_t kCatchUpMicroseconds = 12'500;

  // 0 characters per second: no pacing.
  void setCharactersPerSecond(uint32_t charactersPerSecond);
  bool paced() const { return characterMicroseconds_ != 0; }
  bool mayTake(uint64_t nowMicroseconds) const { return nowMicroseconds >= nextTake_; }
  void took(uint64_t nowMicroseconds);
  uint64_t nextTakeMicroseconds() const { return nextTake_; }
  uint64_t characterMicroseconds() const { return characterMicroseconds_; }
  // A machine that wakes for a burst wakes when this much of it is due, and so wakes once
  // per so many characters; the rest of the catch-up is the slack a late wake may use.
  uint64_t wakeBurstCharacters() const { return catchUpCharacters_ * 2 / 3; }

 private:
  uint64_t characterMicroseconds_ = 0;
  uint64_t catchUpCharacters_ = kCatchUpCharacters;
  uint64_t nextTake_ = 0;
};

} // namespace pc
