#pragma once
#include <cstdint>
#include <memory>
#include <optional>

#include "linux/layer/CallerKeyCleaner.h"
#include "linux/layer/MillisecondClock.h"
#include "linux/layer/TranslatingLine.h"

namespace lnx {

// Any line whose caller types on a present-day terminal: the caller's keys are cleaned
// (CallerKeyCleaner) before the door sees them; what the door sends passes unchanged.
// The cleaner's pause is a deadline of the machine's wait, so a held lone ESC is settled
// on time in an idle door too.
class CallerKeysLine : public TranslatingLine {
 public:
  explicit CallerKeysLine(std::unique_ptr<pc::Line> inner,
                          MillisecondClock clock = steadyMilliseconds)
      : TranslatingLine(std::move(inner), std::move(clock)) {}

  std::optional<uint8_t> receive() override;

 private:
  std::optional<uint64_t> settleAtMs() const override { return cleaner.deadlineMs(); }

  CallerKeyCleaner cleaner;
};

} // namespace lnx
