#include "pc/Uart8250.h"

#include <algorithm>

namespace pc {

using namespace uart;

Uart8250::Uart8250(Line& line, Pic8259& pic, uint8_t irq, Ticker& ticker)
    : line_(line), pic_(pic), irq_(irq), ticker_(ticker) {
  line_.setWatcher(this);
  lookAtLine();
  reviewService();
}

Uart8250::~Uart8250() { line_.setWatcher(nullptr); }

void Uart8250::loopPassed() {
  heldBackByteAllowed_ = true;
  tookInLastPass_ = std::exchange(tookThisPass_, false);
  lookAtLine();
  reviewService();
}

void Uart8250::lineChanged() {
  lookAtLine();
  reviewService();
}

void Uart8250::lookAtLine() {
  followLineSpeed();
  holdsBack_ = line_.holdsBack();
  lineQuiet_ = false;
}

void Uart8250::reviewService() {
  const bool receiving =
      !(lsr_ & kLsrDataReady) && !lineQuiet_ && (!holdsBack_ || heldBackByteAllowed_);
  setWantsService(receiving || (ier_ & kIerModemStatus));
}

uint8_t Uart8250::in(uint16_t offset) {
  switch (offset) {
  case kData:
    return divisorLatch() ? dll_ : readReceiveBuffer();
  case kInterruptEnable:
    return divisorLatch() ? dlm_ : ier_;
  case kInterruptId:
    return readInterruptId();
  case kLineControl:
    return lcr_;
  case kModemControl:
    return mcr_;
  case kLineStatus:
    return lsr_;
  case kModemStatus:
    return readModemStatus();
  default:
    return scr_;
  }
}

void Uart8250::out(uint16_t offset, uint8_t value) {
  switch (offset) {
  case kData:
    if (divisorLatch())
      dll_ = value;
    else
      transmit(value);
    break;
  case kInterruptEnable:
    if (divisorLatch())
      dlm_ = value;
    else
      writeInterruptEnable(value);
    break;
  case kLineControl:
    lcr_ = value;
    break;
  case kModemControl:
    writeModemControl(value);
    break;
  case kScratch:
    scr_ = value;
    break;
  default: // IIR, LSR and MSR are read-only here
    break;
  }
}

void Uart8250::service() {
  if (!(lsr_ & kLsrDataReady))
    takeReceivedByte();
  if (ier_ & kIerModemStatus)
    refreshModemStatus();
  updateInterrupt();
  reviewService();
}

bool Uart8250::receiveInHand() {
  if ((lsr_ & kLsrDataReady) || tookInLastPass_)
    return true;
  if (!line_.hasReceived())
    return false;
  // A byte held back for the next pass of the loop is in hand all the same.
  followLineSpeed();
  return !pacer_.paced() || pacer_.mayTake(ticker_.nowMicroseconds());
}

std::optional<uint64_t> Uart8250::nextReceiveMicroseconds() {
  if ((lsr_ & kLsrDataReady) || !line_.hasReceived())
    return std::nullopt;
  followLineSpeed();
  if (!pacer_.paced())
    return std::nullopt;
  // Short of the pacer's catch-up: a wake that comes late still finds the schedule kept.
  const uint64_t burst =
      std::clamp<uint64_t>(line_.receivedCount(), 1, pacer_.wakeBurstCharacters());
  return pacer_.nextTakeMicroseconds() + (burst - 1) * pacer_.characterMicroseconds();
}

uint8_t Uart8250::readReceiveBuffer() {
  lsr_ &= static_cast<uint8_t>(~kLsrDataReady);
  updateInterrupt();
  reviewService();
  return rbr_;
}

uint8_t Uart8250::readInterruptId() {
  if ((ier_ & kIerReceivedData) && (lsr_ & kLsrDataReady))
    return kIirReceivedData;
  if ((ier_ & kIerThrEmpty) && thrEmptyPending_) {
    // Reading IIR with this source on top clears it (8250 data sheet).
    thrEmptyPending_ = false;
    updateInterrupt();
    return kIirThrEmpty;
  }
  if ((ier_ & kIerModemStatus) && (msr_ & kMsrDeltas))
    return kIirModemStatus;
  return kIirNone;
}

uint8_t Uart8250::readModemStatus() {
  refreshModemStatus();
  const uint8_t value = msr_;
  // Reading clears the deltas; with none, nothing changed (the door's CTS check per byte).
  if (value & kMsrDeltas) {
    msr_ &= kMsrLines;
    updateInterrupt();
  }
  return value;
}

void Uart8250::transmit(uint8_t value) {
  const char byte = static_cast<char>(value);
  line_.send({&byte, 1});
  // The byte leaves the holding register at once, so it is empty again. With that
  // interrupt disabled the request cannot change (the door's polled sends).
  thrEmptyPending_ = true;
  if (ier_ & kIerThrEmpty)
    updateInterrupt();
}

void Uart8250::writeInterruptEnable(uint8_t value) {
  const bool thrEmptyEnabled = !(ier_ & kIerThrEmpty) && (value & kIerThrEmpty);
  ier_ = value & kIerWritable;
  if (thrEmptyEnabled && (lsr_ & kLsrThrEmpty))
    thrEmptyPending_ = true;
  updateInterrupt();
  reviewService();
}

void Uart8250::writeModemControl(uint8_t value) {
  constexpr uint8_t kLineBits = kMcrDtr | kMcrRts;
  const bool linesChanged = (mcr_ ^ value) & kLineBits;
  mcr_ = value & kMcrWritable;
  if (linesChanged) {
    // What was sent before a hang-up goes out before it.
    line_.flush();
    line_.setModemControl(mcr_ & kLineBits);
    // Raising DTR may have opened the line.
    lookAtLine();
  }
  updateInterrupt();
  reviewService();
}

void Uart8250::followLineSpeed() {
  const uint32_t charactersPerSecond = line_.charactersPerSecond();
  if (charactersPerSecond != pacedCharactersPerSecond_) {
    pacer_.setCharactersPerSecond(charactersPerSecond);
    pacedCharactersPerSecond_ = charactersPerSecond;
  }
}

void Uart8250::takeReceivedByte() {
  // The cheap tests first, the clock only when it matters.
  if (holdsBack_ && !heldBackByteAllowed_)
    return;
  if (!line_.hasReceived()) {
    lineQuiet_ = true;
    return;
  }
  const uint64_t now = pacer_.paced() ? ticker_.nowMicroseconds() : 0;
  if (pacer_.paced() && !pacer_.mayTake(now))
    return;
  const auto byte = line_.receive();
  if (!byte)
    return;
  if (pacer_.paced())
    pacer_.took(now);
  heldBackByteAllowed_ = false;
  tookThisPass_ = true;
  rbr_ = *byte;
  lsr_ |= kLsrDataReady;
}

void Uart8250::noteModemLines(uint8_t lines) {
  const uint8_t changed = lines ^ (msr_ & kMsrLines);
  uint8_t deltas = msr_ & kMsrDeltas;
  if (changed & kLineCts)
    deltas |= kMsrDeltaCts;
  if (changed & kLineDsr)
    deltas |= kMsrDeltaDsr;
  if ((changed & kLineRi) && !(lines & kLineRi))
    deltas |= kMsrTrailingRi;
  if (changed & kLineDcd)
    deltas |= kMsrDeltaDcd;
  msr_ = lines | deltas;
}

void Uart8250::updateInterrupt() {
  const bool request = ((ier_ & kIerReceivedData) && (lsr_ & kLsrDataReady)) ||
                       ((ier_ & kIerThrEmpty) && thrEmptyPending_) ||
                       ((ier_ & kIerModemStatus) && (msr_ & kMsrDeltas));
  const bool output = request && (mcr_ & kMcrOut2);
  if (output == interruptOutput_)
    return;
  interruptOutput_ = output;
  pic_.setRequest(irq_, output);
}

} // namespace pc
