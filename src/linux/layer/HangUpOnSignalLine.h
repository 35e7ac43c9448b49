// A caller's line that hangs up when the door is told to stop (an ending signal):
// the carrier drops, so every wait of the door ends as it does on a lost call, and the
// sysop's keyboard (see StopKeyboard) ends the chat.
#pragma once
#include <memory>

#include "linux/line/LineWrapper.h"

namespace lnx {

class HangUpOnSignalLine : public LineWrapper {
 public:
  explicit HangUpOnSignalLine(std::unique_ptr<pc::Line> line) : LineWrapper(std::move(line)) {}

  std::optional<uint8_t> receive() override;
  bool hasReceived() const override { return !hungUp_ && LineWrapper::hasReceived(); }
  std::size_t receivedCount() const override { return hungUp_ ? 0 : LineWrapper::receivedCount(); }
  void send(std::string_view bytes) override;
  void flush() override;
  uint8_t modemStatus() override;
  void setModemControl(uint8_t lines) override;
  void watch(PollSet& set) override;
  void ready(const PollSet& set) override;

 private:
  bool stopped();

  bool hungUp_ = false;
};

} // namespace lnx
