/*
 * Passes calls to the wrapped line until an ending signal is pending; from then on nothing is
 * received, sends are dropped and the modem status reads 0, so the carrier is gone.
 */
#include "linux/HangUpOnSignalLine.h"

#include "linux/Signals.h"

namespace lnx {

bool HangUpOnSignalLine::stopped() {
  if (!hungUp_ && pendingSignal() != 0) {
    // Never cleared again, so DTR is dropped once.
    hungUp_ = true;
    line_->setModemControl(0); // DTR low: the connection is closed
  }
  return hungUp_;
}

std::optional<uint8_t> HangUpOnSignalLine::receive() {
  if (stopped())
    return std::nullopt;
  return line_->receive();
}

void HangUpOnSignalLine::send(std::string_view bytes) {
  if (!stopped())
    line_->send(bytes);
}

void HangUpOnSignalLine::flush() {
  if (!stopped())
    line_->flush();
}

uint8_t HangUpOnSignalLine::modemStatus() { return stopped() ? 0 : line_->modemStatus(); }

void HangUpOnSignalLine::setModemControl(uint8_t lines) {
  if (!stopped())
    line_->setModemControl(lines);
}

} // namespace lnx
