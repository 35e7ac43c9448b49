/*
 * Plays the far end of a line in memory: typed bytes are read through a moving position, sent
 * bytes gather in a string with a mark for how far they were flushed.
 */
#include "sim/CallerPeer.h"

#include <utility>

namespace sim {

std::string CallerPeer::takeSent() {
  // The mark is an offset into sent_, so both start again together.
  flushedUpTo_ = 0;
  return std::exchange(sent_, {});
}

std::optional<uint8_t> CallerPeer::receive() {
  if (readPosition_ == typed_.size()) {
    typed_.clear();
    readPosition_ = 0;
    return std::nullopt;
  }
  return static_cast<uint8_t>(typed_[readPosition_++]);
}

void CallerPeer::flush() {
  flushedUpTo_ = sent_.size();
  ++flushes_;
}

uint8_t CallerPeer::modemStatus() {
  ++polls_;
  if (polls_ == ctsRisesAtPoll_)
    setCts(true);
  if (polls_ == carrierDropsAtPoll_)
    setCarrier(false);
  return status_;
}

void CallerPeer::setModemControl(uint8_t lines) {
  // Compared before control_ is overwritten, since only a fall from on to off hangs up.
  const bool dtrDropped = dtr() && !(lines & pc::kLineDtr);
  control_ = lines;
  if (dtrDropped) {
    ++hangUps_;
    setCarrier(false);
  }
}

void CallerPeer::setStatusBit(uint8_t bit, bool on) {
  status_ = on ? (status_ | bit) : (status_ & static_cast<uint8_t>(~bit));
  changed();
}

} // namespace sim
