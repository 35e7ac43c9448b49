/*
 * Feeds the caller's bytes to the translator one at a time and holds what it yields; while a
 * character is unfinished, settleAtMs() gives the deadline after which receive() ends it.
 */
#include "linux/layer/Utf8Line.h"

namespace lnx {

std::optional<uint8_t> Utf8Line::receive() {
  return pull(
      [this](uint8_t byte) -> std::optional<uint8_t> {
        // Every byte either extends a character or yields one.
        char raw = static_cast<char>(byte);
        hold(translator.fromCaller(std::string_view(&raw, 1)));
        if (translator.midCharacter()) {
          lastPartMs = nowMs();
        }
        return std::nullopt;
      },
      [this] {
        if (settleDue()) {
          hold(translator.endCharacter());
        }
      });
}

std::optional<uint64_t> Utf8Line::settleAtMs() const {
  if (!translator.midCharacter()) {
    return std::nullopt;
  }
  // Each further part moves the deadline: a last part at 1000 ms gives 1500.
  return lastPartMs + kUnfinishedCharacterMs;
}

} // namespace lnx
