#include "linux/layer/RawTerminalLine.h"

#include "linux/os/TerminalGuard.h"

namespace lnx {

RawTerminalLine::RawTerminalLine(std::unique_ptr<pc::Line> inner, Handed handed)
    : LineWrapper(std::move(inner)), handed_(std::move(handed)) {
  if (!handed_.empty() && handed_.front()->terminal())
    madeRaw_ = handed_.front()->setTerminal(TerminalGuard::rawFrom(handed_.front()->settings()));
}

RawTerminalLine::~RawTerminalLine() {
  // The door's last bytes leave while the terminal is still raw, as they were sent: the
  // line drains and closes first.
  flush();
  releaseInner();
  giveBack();
}

void RawTerminalLine::setModemControl(uint8_t lines) {
  LineWrapper::setModemControl(lines);
  giveBackOnceHungUp();
}

void RawTerminalLine::ready(const PollSet& set) {
  LineWrapper::ready(set);
  giveBackOnceHungUp();
}

// A hung-up line has closed the door's descriptors: the BBS has them again now, not only
// once the run ends.
void RawTerminalLine::giveBackOnceHungUp() {
  if (!handed_.empty() && !(inner().modemStatus() & pc::kLineDcd))
    giveBack();
}

// Reverse order: stdin and stdout may share one open file, whose flags the first saw.
void RawTerminalLine::giveBack() {
  while (!handed_.empty()) {
    handed_.back()->restore();
    handed_.pop_back();
  }
}

} // namespace lnx
