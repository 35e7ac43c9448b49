#include "linux/layer/TranslatingLine.h"

namespace lnx {

bool TranslatingLine::settleDue() const {
  const std::optional<uint64_t> deadline = settleAtMs();
  return deadline && clock() >= *deadline;
}

std::optional<uint64_t> TranslatingLine::wakeAtMicroseconds() const {
  std::optional<uint64_t> wake = LineWrapper::wakeAtMicroseconds();
  const std::optional<uint64_t> deadline = settleAtMs();
  if (!deadline)
    return wake;
  // The line's clock may be a test's; the wait's is the steady clock.
  const uint64_t now = clock();
  const uint64_t waitMs = *deadline > now ? *deadline - now : 0;
  const uint64_t settleAt = (steadyMilliseconds() + waitMs) * 1000;
  if (wake && *wake < settleAt)
    return wake;
  return settleAt;
}

} // namespace lnx
