#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "linux/line/LineWrapper.h"
#include "linux/layer/MillisecondClock.h"
#include "linux/layer/ReceiveBuffer.h"

namespace lnx {

// A line that translates what the caller sends before the door sees it: bytes are pulled
// from the wrapped line one at a time as the door asks, and what they make waits here.
// A translation may hold a piece back (a lone ESC, half a character) until a deadline;
// the machine's wait is given that deadline, so an idle door settles the piece on time.
class TranslatingLine : public LineWrapper {
 public:
  bool hasReceived() const override {
    return !translated.empty() || LineWrapper::hasReceived() || settleDue();
  }
  // About as many bytes as the caller's will make.
  std::size_t receivedCount() const override {
    return translated.size() + LineWrapper::receivedCount();
  }
  std::optional<uint64_t> wakeAtMicroseconds() const override;

 protected:
  TranslatingLine(std::unique_ptr<pc::Line> inner, MillisecondClock clock)
      : LineWrapper(std::move(inner)), clock(std::move(clock)) {}

  // When a held-back piece is due, on the line's clock; none while nothing is held back.
  virtual std::optional<uint64_t> settleAtMs() const = 0;

  // What receive() does: pulls bytes from the wrapped line until a translated byte comes
  // out or the line has nothing more now. translate(byte) gives the byte back when it
  // reaches the door as it is, or holds what it makes (perhaps nothing yet); settle(),
  // once the line has nothing more, holds what a held-back piece gives if it is due.
  // Every byte pulled is handed out, held or dropped, so this ends. A template, so that
  // the translation is inlined into the loop: a plain byte costs one test, no call.
  template <typename Translate, typename Settle>
  std::optional<uint8_t> pull(Translate translate, Settle settle) {
    while (translated.empty()) {
      std::optional<uint8_t> byte = LineWrapper::receive();
      if (!byte) {
        settle();
        break;
      }
      if (std::optional<uint8_t> asItIs = translate(*byte)) {
        return asItIs;
      }
    }
    return translated.take();
  }
  void hold(std::string bytes) { translated.refill(std::move(bytes)); }
  bool settleDue() const;
  uint64_t nowMs() const { return clock(); }

 private:
  MillisecondClock clock;
  ReceiveBuffer translated;
};

} // namespace lnx
