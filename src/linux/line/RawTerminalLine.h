#pragma once
#include <termios.h>

#include <memory>

#include "linux/line/LineWrapper.h"

namespace lnx {

// A line whose descriptor is a terminal handed over in line mode (a BBS that gives the
// caller to the door on a pty as stdin and stdout): raw while the door has it, so the
// caller's keys come as typed and the door's bytes go as sent (no echo, no CR/LF
// translation either way, ^C a byte and not a signal, no flow control), and the
// settings it came with put back when the line goes, before the BBS has it again.
class RawTerminalLine : public LineWrapper {
 public:
  // fd: the terminal, not owned; a descriptor that is no terminal is left as it is.
  RawTerminalLine(std::unique_ptr<pc::Line> inner, int fd);
  ~RawTerminalLine() override;
  RawTerminalLine(const RawTerminalLine&) = delete;
  RawTerminalLine& operator=(const RawTerminalLine&) = delete;

  bool madeRaw() const { return saved_; }

 private:
  int fd_;
  bool saved_ = false;
  termios settings_{};
};

} // namespace lnx
