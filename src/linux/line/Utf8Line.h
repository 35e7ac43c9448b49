#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "linux/line/LineWrapper.h"
#include "linux/line/ReceiveBuffer.h"
#include "linux/text/Utf8Translator.h"

namespace lnx {

// Milliseconds on a steady clock, for how long a line has been quiet.
using MillisecondClock = std::function<uint64_t()>;
uint64_t steadyMilliseconds();

// Any line with a caller whose terminal speaks UTF-8: the translator sits between the
// door and the line it wraps, in both directions; everything else is the wrapped line's.
//
// A character the caller leaves unfinished is given up as "?" once the line has been
// quiet for kUnfinishedCharacterMs: a lone lead byte must not hold back what follows,
// while the bytes of one character, which a terminal sends together, still meet even on
// a slow serial line (three bytes at 110 bps take under 300 ms).
//
// The quiet time is a deadline of the machine's wait: an idle door still gives the
// character up on time.
class Utf8Line : public LineWrapper {
 public:
  static constexpr uint64_t kUnfinishedCharacterMs = 500;

  explicit Utf8Line(std::unique_ptr<pc::Line> inner, Utf8Translator translator = Utf8Translator(),
                    MillisecondClock clock = steadyMilliseconds)
      : LineWrapper(std::move(inner)), translator(translator), clock(std::move(clock)) {}

  std::optional<uint8_t> receive() override;
  bool hasReceived() const override;
  // About as many characters as the caller's bytes will make.
  std::size_t receivedCount() const override {
    return received.size() + LineWrapper::receivedCount();
  }
  void send(std::string_view bytes) override { LineWrapper::send(translator.toCaller(bytes)); }
  std::optional<uint64_t> wakeAtMicroseconds() const override;

 private:
  bool unfinishedTooLong() const;

  Utf8Translator translator;
  MillisecondClock clock;
  ReceiveBuffer received;
  uint64_t lastPartMs = 0; // when the unfinished character's last byte came
};

} // namespace lnx
