#include "linux/line/CallerKeysLine.h"

namespace lnx {

std::optional<uint8_t> CallerKeysLine::receive() {
  // Pull until a clean byte comes out or the wrapped line has nothing more now; every
  // byte pulled is either handed out or dropped, so this ends.
  while (received.empty()) {
    std::optional<uint8_t> byte = LineWrapper::receive();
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

bool CallerKeysLine::settleDue() const {
  const std::optional<uint64_t> deadline = cleaner.deadlineMs();
  return deadline && clock() >= *deadline;
}

bool CallerKeysLine::hasReceived() const {
  return !received.empty() || LineWrapper::hasReceived() || settleDue();
}

std::optional<uint64_t> CallerKeysLine::wakeAtMicroseconds() const {
  std::optional<uint64_t> wake = LineWrapper::wakeAtMicroseconds();
  const std::optional<uint64_t> deadline = cleaner.deadlineMs();
  if (!deadline)
    return wake;
  // The line's clock may be a test's; the wait's is the steady clock.
  const uint64_t now = clock();
  const uint64_t waitMs = *deadline > now ? *deadline - now : 0;
  const uint64_t settle = (steadyMilliseconds() + waitMs) * 1000;
  if (wake && *wake < settle)
    return wake;
  return settle;
}

} // namespace lnx
