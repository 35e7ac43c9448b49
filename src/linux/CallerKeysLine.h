#pragma once
#include <cstdint>
#include <memory>

#include "linux/CallerKeyCleaner.h"
#include "linux/ReceiveBuffer.h"
#include "linux/Utf8Line.h"
#include "pc/Line.h"

namespace lnx {

// Any line whose caller types on a present-day terminal: the caller's keys are cleaned
// (CallerKeyCleaner) before the door sees them; what the door sends passes unchanged.
class CallerKeysLine : public pc::Line {
 public:
  explicit CallerKeysLine(std::unique_ptr<pc::Line> inner,
                          MillisecondClock clock = steadyMilliseconds)
      : inner(std::move(inner)), clock(std::move(clock)) {}

  std::optional<uint8_t> receive() override;
  void send(std::string_view bytes) override { inner->send(bytes); }
  void flush() override { inner->flush(); }
  uint8_t modemStatus() override { return inner->modemStatus(); }
  void setModemControl(uint8_t lines) override { inner->setModemControl(lines); }
  uint32_t charactersPerSecond() const override { return inner->charactersPerSecond(); }
  int pollDescriptor() const override;
  bool hasBufferedInput() const override { return !received.empty() || inner->hasBufferedInput(); }

 private:
  std::unique_ptr<pc::Line> inner;
  MillisecondClock clock;
  CallerKeyCleaner cleaner;
  ReceiveBuffer received;
};

} // namespace lnx
