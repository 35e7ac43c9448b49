#include "linux/layer/CallerKeysLine.h"

#include <string_view>

namespace lnx {

std::optional<uint8_t> CallerKeysLine::receive() {
  return pull(
      [this](uint8_t byte) -> std::optional<uint8_t> {
        // Most bytes pass as they are, with no need of the clock.
        if (cleaner.passesAsItIs(byte)) {
          return byte;
        }
        char raw = static_cast<char>(byte);
        hold(cleaner.feed(std::string_view(&raw, 1), nowMs()));
        return std::nullopt;
      },
      [this] { hold(cleaner.poll(nowMs())); });
}

} // namespace lnx
