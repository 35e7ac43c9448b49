// A COM port's line that is opened only when the door raises DTR on it, as a modem
// answers only once its terminal is ready: a listener then waits for its caller, a pty
// is made. Until then the port is quiet (no carrier, nothing received, sends dropped),
// so a port the channel does not use is never waited on, and a door that ends before
// it opens its line never answers a caller.
#pragma once
#include <functional>
#include <memory>

#include "pc/Line.h"

namespace lnx {

class OpenOnDtrLine : public pc::Line {
 public:
  using Opener = std::function<std::unique_ptr<pc::Line>()>;
  explicit OpenOnDtrLine(Opener open) : open_(std::move(open)) {}

  bool opened() const { return line_ != nullptr; }

  std::optional<uint8_t> receive() override;
  void send(std::string_view bytes) override;
  void flush() override;
  uint8_t modemStatus() override;
  void setModemControl(uint8_t lines) override;
  uint32_t charactersPerSecond() const override;
  int pollDescriptor() const override;
  bool hasBufferedInput() const override;

 private:
  Opener open_;
  std::unique_ptr<pc::Line> line_;
};

} // namespace lnx
