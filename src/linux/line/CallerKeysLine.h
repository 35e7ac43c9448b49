#pragma once
#include <cstdint>
#include <memory>

#include "linux/line/CallerKeyCleaner.h"
#include "linux/line/LineWrapper.h"
#include "linux/line/ReceiveBuffer.h"
#include "linux/line/Utf8Line.h"

namespace lnx {

// Any line whose caller types on a present-day terminal: the caller's keys are cleaned
// (CallerKeyCleaner) before the door sees them; what the door sends passes unchanged.
// The cleaner's pause is a deadline of the machine's wait, so a held lone ESC is settled
// on time in an idle door too.
class CallerKeysLine : public LineWrapper {
 public:
  explicit CallerKeysLine(std::unique_ptr<pc::Line> inner,
                          MillisecondClock clock = steadyMilliseconds)
      : LineWrapper(std::move(inner)), clock(std::move(clock)) {}

  std::optional<uint8_t> receive() override;
  bool hasReceived() const override;
  std::size_t receivedCount() const override {
    return received.size() + LineWrapper::receivedCount();
  }
  std::optional<uint64_t> wakeAtMicroseconds() const override;

 private:
  bool settleDue() const;

  MillisecondClock clock;
  CallerKeyCleaner cleaner;
  ReceiveBuffer received;
};

} // namespace lnx
