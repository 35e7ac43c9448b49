#include "linux/CallerKeysLine.h"

#include "linux/ReadyDescriptor.h"

namespace lnx {

std::optional<uint8_t> CallerKeysLine::receive() {
  // Pull until a clean byte comes out or the wrapped line has nothing more now; every
  // byte pulled is either handed out or dropped, so this ends.
  while (received.empty()) {
    std::optional<uint8_t> byte = inner->receive();
    if (!byte) {
      received.refill(cleaner.poll(clock()));
      break;
    }
    if (cleaner.passesAsItIs(*byte)) {
      return byte;
    }
    char raw = static_cast<char>(*byte);
    received.refill(cleaner.feed(std::string_view(&raw, 1), clock()));
  }
  return received.take();
}

int CallerKeysLine::pollDescriptor() const {
  return received.empty() ? inner->pollDescriptor() : alwaysReadableDescriptor();
}

} // namespace lnx
