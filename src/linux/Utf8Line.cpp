#include "linux/Utf8Line.h"

#include "linux/ReadyDescriptor.h"

namespace lnx {

std::optional<uint8_t> Utf8Line::receive() {
  // Pull until a character is complete or the wrapped line has nothing more now; every
  // byte either extends a character or yields one, so this ends.
  while (received.empty()) {
    std::optional<uint8_t> byte = inner->receive();
    if (!byte) {
      return std::nullopt;
    }
    char raw = static_cast<char>(*byte);
    received.refill(translator.fromCaller(std::string_view(&raw, 1)));
  }
  return received.take();
}

int Utf8Line::pollDescriptor() const {
  return received.empty() ? inner->pollDescriptor() : alwaysReadableDescriptor();
}

} // namespace lnx
