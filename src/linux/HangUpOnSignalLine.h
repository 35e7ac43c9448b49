// A caller's line that hangs up when the door is told to stop (an ending signal):
// the carrier drops, so every wait of the door ends as it does on a lost call, and the
// sysop's keyboard (see StopKeyboard) ends the chat.
#pragma once
#include <memory>

#include "pc/Line.h"

namespace lnx {

class HangUpOnSignalLine : public pc::Line {
 public:
  explicit HangUpOnSignalLine(std::unique_ptr<pc::Line> line) : line_(std::move(line)) {}

  std::optional<uint8_t> receive() override;
  void send(std::string_view bytes) override;
  void flush() override;
  uint8_t modemStatus() override;
  void setModemControl(uint8_t lines) override;
  uint32_t charactersPerSecond() const override { return line_->charactersPerSecond(); }
  int pollDescriptor() const override { return line_->pollDescriptor(); }
  bool hasBufferedInput() const override { return !hungUp_ && line_->hasBufferedInput(); }

 private:
  bool stopped();

  std::unique_ptr<pc::Line> line_;
  bool hungUp_ = false;
};

} // namespace lnx
