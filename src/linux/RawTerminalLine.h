#pragma once
#include <termios.h>

#include <memory>

#include "pc/Line.h"

namespace lnx {

// A line whose descriptor is a terminal handed over in line mode (a BBS that gives the
// caller to the door on a pty as stdin and stdout): raw while the door has it, so the
// caller's keys come as typed and the door's bytes go as sent (no echo, no CR/LF
// translation either way, ^C a byte and not a signal, no flow control), and the
// settings it came with put back when the line goes, before the BBS has it again.
class RawTerminalLine : public pc::Line {
 public:
  // fd: the terminal, not owned; a descriptor that is no terminal is left as it is.
  RawTerminalLine(std::unique_ptr<pc::Line> inner, int fd);
  ~RawTerminalLine() override;
  RawTerminalLine(const RawTerminalLine&) = delete;
  RawTerminalLine& operator=(const RawTerminalLine&) = delete;

  std::optional<uint8_t> receive() override { return inner->receive(); }
  void send(std::string_view bytes) override { inner->send(bytes); }
  void flush() override { inner->flush(); }
  uint8_t modemStatus() override { return inner->modemStatus(); }
  void setModemControl(uint8_t lines) override { inner->setModemControl(lines); }
  uint32_t charactersPerSecond() const override { return inner->charactersPerSecond(); }
  int pollDescriptor() const override { return inner->pollDescriptor(); }
  bool hasBufferedInput() const override { return inner->hasBufferedInput(); }

  bool madeRaw() const { return saved_; }

 private:
  std::unique_ptr<pc::Line> inner;
  int fd_;
  bool saved_ = false;
  termios settings_{};
};

} // namespace lnx
