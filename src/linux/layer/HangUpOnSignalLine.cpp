#include "linux/layer/HangUpOnSignalLine.h"

#include "linux/os/Signals.h"

namespace lnx {

bool HangUpOnSignalLine::stopped() {
  if (!hungUp_ && pendingSignal() != 0) {
    hungUp_ = true;
    inner().flush();            // what was sent leaves before the hang-up, as on DTR's drop
    inner().setModemControl(0); // DTR low: the connection is closed
  }
  return hungUp_;
}

std::optional<uint8_t> HangUpOnSignalLine::receive() {
  if (stopped())
    return std::nullopt;
  return LineWrapper::receive();
}

void HangUpOnSignalLine::send(std::string_view bytes) {
  if (!stopped())
    LineWrapper::send(bytes);
}

void HangUpOnSignalLine::flush() {
  if (!stopped())
    LineWrapper::flush();
}

uint8_t HangUpOnSignalLine::modemStatus() { return stopped() ? 0 : LineWrapper::modemStatus(); }

void HangUpOnSignalLine::setModemControl(uint8_t lines) {
  if (!stopped())
    LineWrapper::setModemControl(lines);
}

// The hang-up happens in the wait that the signal ended, so the line it closed is not
// watched again.
void HangUpOnSignalLine::watch(PollSet& set) {
  if (!stopped())
    LineWrapper::watch(set);
}

void HangUpOnSignalLine::ready(const PollSet& set) {
  if (!hungUp_)
    LineWrapper::ready(set);
}

} // namespace lnx
