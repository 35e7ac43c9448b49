// A COM port's line that is opened only when the door raises DTR on it, as a modem
// answers only once its terminal is ready: a listener then waits for its caller, a pty
// is made. Until then the port is quiet (no carrier, nothing received, sends dropped,
// nothing for the machine's wait to watch), so a port the channel does not use is never
// waited on, and a door that ends before it opens its line never answers a caller.
#pragma once
#include <functional>
#include <memory>

#include "linux/line/LinuxLine.h"

namespace lnx {

class OpenOnDtrLine : public LinuxLine {
 public:
  using Opener = std::function<std::unique_ptr<LinuxLine>()>;
  explicit OpenOnDtrLine(Opener open) : open_(std::move(open)) {}

  bool opened() const { return line_ != nullptr; }

  std::optional<uint8_t> receive() override;
  bool hasReceived() const override { return line_ && line_->hasReceived(); }
  std::size_t receivedCount() const override { return line_ ? line_->receivedCount() : 0; }
  void send(std::string_view bytes) override;
  void flush() override;
  uint8_t modemStatus() override;
  void setModemControl(uint8_t lines) override;
  uint32_t charactersPerSecond() const override;
  bool holdsBack() const override { return !line_ || line_->holdsBack(); }
  void watch(PollSet& set) override;
  void ready(const PollSet& set) override;
  std::optional<uint64_t> wakeAtMicroseconds() const override;

 private:
  Opener open_;
  std::unique_ptr<LinuxLine> line_;
  bool watched_ = false; // the last wait watched the line
};

} // namespace lnx
