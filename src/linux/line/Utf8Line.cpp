#include "linux/line/Utf8Line.h"

#include <chrono>

namespace lnx {

uint64_t steadyMilliseconds() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

std::optional<uint8_t> Utf8Line::receive() {
  // Pull until a character is complete or the wrapped line has nothing more now; every
  // byte either extends a character or yields one, so this ends.
  while (received.empty()) {
    std::optional<uint8_t> byte = LineWrapper::receive();
    if (!byte) {
      if (!unfinishedTooLong()) {
        return std::nullopt;
      }
      received.refill(translator.endCharacter());
      break;
    }
    char raw = static_cast<char>(*byte);
    received.refill(translator.fromCaller(std::string_view(&raw, 1)));
    if (translator.midCharacter()) {
      lastPartMs = clock();
    }
  }
  return received.take();
}

bool Utf8Line::hasReceived() const {
  return !received.empty() || LineWrapper::hasReceived() || unfinishedTooLong();
}

bool Utf8Line::unfinishedTooLong() const {
  return translator.midCharacter() && clock() - lastPartMs >= kUnfinishedCharacterMs;
}

std::optional<uint64_t> Utf8Line::wakeAtMicroseconds() const {
  std::optional<uint64_t> wake = LineWrapper::wakeAtMicroseconds();
  if (!translator.midCharacter())
    return wake;
  // The line's clock may be a test's; the wait's is the steady clock.
  const uint64_t now = clock();
  const uint64_t waitMs =
      lastPartMs + kUnfinishedCharacterMs > now ? lastPartMs + kUnfinishedCharacterMs - now : 0;
  const uint64_t giveUp = (steadyMilliseconds() + waitMs) * 1000;
  if (wake && *wake < giveUp)
    return wake;
  return giveUp;
}

} // namespace lnx
