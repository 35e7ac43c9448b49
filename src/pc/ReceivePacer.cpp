#include "pc/ReceivePacer.h"

namespace pc {

void ReceivePacer::setCharactersPerSecond(uint32_t charactersPerSecond) {
  constexpr uint64_t kMicrosecondsPerSecond = 1'000'000;
  characterMicroseconds_ =
      charactersPerSecond == 0
          ? 0
          : (kMicrosecondsPerSecond + charactersPerSecond - 1) / charactersPerSecond;
}

void ReceivePacer::took(uint64_t nowMicroseconds) {
  if (nowMicroseconds >= nextTake_ + kCatchUpCharacters * characterMicroseconds_)
    nextTake_ = nowMicroseconds;
  nextTake_ += characterMicroseconds_;
}

} // namespace pc
