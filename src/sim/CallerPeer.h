#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pc/Line.h"

namespace sim {

// The caller's end of a line, for tests: bytes the caller types, what the door sent,
// the modem lines. Like a modem, it ends the call when DTR drops: carrier goes off until
// the test sets it again. No threads.
class CallerPeer : public pc::Line {
 public:
  // The caller types these bytes; the door receives them in order.
  void type(std::string_view bytes) {
    typed_.append(bytes);
    changed();
  }
  size_t bytesUnread() const { return typed_.size() - readPosition_; }

  // Everything the door sent, flushed or not; and what of it is still unflushed.
  const std::string& sent() const { return sent_; }
  std::string takeSent();
  size_t unflushedBytes() const { return sent_.size() - flushedUpTo_; }
  int flushCount() const { return flushes_; }

  void setCarrier(bool on) { setStatusBit(pc::kLineDcd, on); }
  void setCts(bool on) { setStatusBit(pc::kLineCts, on); }
  void setDsr(bool on) { setStatusBit(pc::kLineDsr, on); }
  void setRing(bool on) { setStatusBit(pc::kLineRi, on); }
  // CTS rises on the nth look at the modem status from now (n >= 1).
  void raiseCtsAfterPolls(int polls) { ctsRisesAtPoll_ = polls_ + polls; }
  // Carrier drops on the nth look at the modem status from now (n >= 1).
  void dropCarrierAfterPolls(int polls) { carrierDropsAtPoll_ = polls_ + polls; }
  int statusPolls() const { return polls_; }

  bool dtr() const { return control_ & pc::kLineDtr; }
  bool rts() const { return control_ & pc::kLineRts; }
  int hangUps() const { return hangUps_; }

  void setCharactersPerSecond(uint32_t charactersPerSecond) {
    speed_ = charactersPerSecond;
    changed();
  }
  // The caller's side waits while the door holds its bytes back (a socket's flow control).
  void setHoldsBack(bool holdsBack) {
    holdsBack_ = holdsBack;
    changed();
  }

  std::optional<uint8_t> receive() override;
  bool hasReceived() const override { return bytesUnread() != 0; }
  std::size_t receivedCount() const override { return bytesUnread(); }
  void send(std::string_view bytes) override { sent_.append(bytes); }
  void flush() override;
  uint8_t modemStatus() override;
  void setModemControl(uint8_t lines) override;
  uint32_t charactersPerSecond() const override { return speed_; }
  bool holdsBack() const override { return holdsBack_; }

 private:
  void setStatusBit(uint8_t bit, bool on);

  std::string typed_;
  size_t readPosition_ = 0;
  std::string sent_;
  size_t flushedUpTo_ = 0;
  int flushes_ = 0;
  uint8_t status_ = pc::kLineDcd | pc::kLineDsr | pc::kLineCts;
  uint8_t control_ = 0;
  int hangUps_ = 0;
  int polls_ = 0;
  int ctsRisesAtPoll_ = -1;
  int carrierDropsAtPoll_ = -1;
  uint32_t speed_ = 0;
  bool holdsBack_ = false;
};

} // namespace sim
