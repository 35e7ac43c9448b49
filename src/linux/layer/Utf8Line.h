#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "linux/layer/MillisecondClock.h"
#include "linux/layer/TranslatingLine.h"
#include "linux/text/Utf8Translator.h"

namespace lnx {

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
class Utf8Line : public TranslatingLine {
 public:
  static constexpr uint64_t kUnfinishedCharacterMs = 500;

  explicit Utf8Line(std::unique_ptr<pc::Line> inner, Utf8Translator translator = Utf8Translator(),
                    MillisecondClock clock = steadyMilliseconds)
      : TranslatingLine(std::move(inner), std::move(clock)), translator(translator) {}

  std::optional<uint8_t> receive() override;
  void send(std::string_view bytes) override { LineWrapper::send(translator.toCaller(bytes)); }

 private:
  std::optional<uint64_t> settleAtMs() const override;

  Utf8Translator translator;
  uint64_t lastPartMs = 0; // when the unfinished character's last byte came
};

} // namespace lnx
