#include "linux/Utf8Line.h"

#include <chrono>

#include "linux/ReadyDescriptor.h"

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
    std::optional<uint8_t> byte = inner->receive();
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

bool Utf8Line::unfinishedTooLong() {
  return translator.midCharacter() && clock() - lastPartMs >= kUnfinishedCharacterMs;
}

int Utf8Line::pollDescriptor() const {
  return received.empty() ? inner->pollDescriptor() : alwaysReadableDescriptor();
}

} // namespace lnx
