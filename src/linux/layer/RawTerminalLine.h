#pragma once
#include <memory>
#include <vector>

#include "linux/line/LineWrapper.h"
#include "linux/os/HandedDescriptor.h"

namespace lnx {

// A line on descriptors the door was handed (an inherited socket or terminal, stdin and
// stdout), each given back as it was found as soon as the line has let it go: when the
// line hangs up (the door dropping DTR, SIGTERM, the caller gone) and when it is closed.
// A terminal among them, handed over in line mode (a BBS that gives the caller to the
// door on a pty), is raw while the door has it, so the caller's keys come as typed and
// the door's bytes go as sent (no echo, no CR/LF translation either way, ^C a byte and
// not a signal, no flow control).
class RawTerminalLine : public LineWrapper {
 public:
  using Handed = std::vector<std::unique_ptr<HandedDescriptor>>;

  // handed: the line's descriptors as found, taken before inner was made (which makes them
  // non-blocking); the first, the one the line reads, is made raw when it is a terminal.
  RawTerminalLine(std::unique_ptr<pc::Line> inner, Handed handed);
  ~RawTerminalLine() override;
  RawTerminalLine(const RawTerminalLine&) = delete;
  RawTerminalLine& operator=(const RawTerminalLine&) = delete;

  void setModemControl(uint8_t lines) override;
  void ready(const PollSet& set) override;

  bool madeRaw() const { return madeRaw_; }

 private:
  void giveBackOnceHungUp();
  void giveBack();

  Handed handed_;
  bool madeRaw_ = false;
};

} // namespace lnx
