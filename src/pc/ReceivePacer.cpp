#include "pc/ReceivePacer.h"

#include <algorithm>

namespace pc {

void ReceivePacer::setCharactersPerSecond(uint32_t charactersPerSecond) {
  constexpr uint64_t kMicrosecondsPerSecond = 1'000'000;
  characterMicroseconds_ =
      charactersPerSecond == 0
          ? 0
          : (kMicrosecondsPerSecond + charactersPerSecond - 1) / charactersPerSecond;
  // A fast line catches up on more characters: a wake then takes a larger burst.
  catchUpCharacters_ =
      characterMicroseconds_ == 0
          ? kCatchUpCharacters
          : std::max(kCatchUpCharacters, kCatchUpMicroseconds / characterMicroseconds_);
}

void ReceivePacer::took(uint64_t nowMicroseconds) {
  if (nowMicroseconds >= nextTake_ + catchUpCharacters_ * characterMicroseconds_)
    nextTake_ = nowMicroseconds;
  nextTake_ += characterMicroseconds_;
}

} // namespace pc
