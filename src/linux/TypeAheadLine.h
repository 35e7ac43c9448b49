#pragma once
#include <memory>
#include <string>

#include "linux/ReceiveBuffer.h"
#include "pc/Line.h"

namespace lnx {

// A line that first hands out bytes the caller typed before the door took the line
// (while its terminal was being asked for its character set), then the wrapped line's.
//
// pollDescriptor() stays the wrapped line's: the held bytes are reported through
// hasBufferedInput(), so an idle wait that keeps the descriptor for good does not spin
// once they are gone.
class TypeAheadLine : public pc::Line {
 public:
  TypeAheadLine(std::unique_ptr<pc::Line> inner, std::string typed) : inner(std::move(inner)) {
    held.refill(std::move(typed));
  }

  std::optional<uint8_t> receive() override {
    return held.empty() ? inner->receive() : held.take();
  }
  void send(std::string_view bytes) override { inner->send(bytes); }
  void flush() override { inner->flush(); }
  uint8_t modemStatus() override { return inner->modemStatus(); }
  void setModemControl(uint8_t lines) override { inner->setModemControl(lines); }
  uint32_t charactersPerSecond() const override { return inner->charactersPerSecond(); }
  int pollDescriptor() const override { return inner->pollDescriptor(); }
  bool hasBufferedInput() const override { return !held.empty() || inner->hasBufferedInput(); }

 private:
  std::unique_ptr<pc::Line> inner;
  ReceiveBuffer held;
};

} // namespace lnx
