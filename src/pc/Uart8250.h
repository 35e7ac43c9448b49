#pragma once
#include <cstdint>
#include <optional>
#include <utility>

#include "pc/IoDevice.h"
#include "pc/Line.h"
#include "pc/Pic8259.h"
#include "pc/ReceivePacer.h"
#include "pc/Ticker.h"
#include "pc/Uart8250Registers.h"

namespace pc {

// The register model of an 8250/16450 UART whose far side is a Line. It touches no file
// descriptor.
//
// Receiving: the receive buffer takes the line's next byte at an instruction boundary once
// it has been read empty and a character time has passed (Line::charactersPerSecond). A
// byte waits in the line while the buffer is full, so the model never overruns.
//
// A line that holds back (Line::holdsBack) hands over one byte per pass of the door's
// loop (loopPassed), the rate the door drains the driver's ring at, so a burst waits with
// the far side instead of overrunning the ring. A byte taken during a pass counts as in
// hand at the pass's end: its interrupt may have put it in the ring just after the door
// looked there, and the door's next pass takes it.
//
// Transmitting: the transmitter is ready at once; bytes written go to Line::send, whose
// queue the back-end writes out at its flush points. A change of DTR or RTS is one of
// them: what was sent before a hang-up goes out before it.
//
// What the UART knows of its line is kept between looks (LineWatcher): once the line was
// found empty, the UART asks it again only when the line says it changed, when the door's
// loop passes, or when DTR or RTS changes; meanwhile the bus passes the UART by at every
// instruction boundary. A burst in the line, a character time to wait for, or modem
// status interrupts enabled keep it serviced at every boundary, as before.
//
// Interrupt: the request reaches the controller only while OUT2 is set. The UART drives
// its controller line only when its output changes, so a second UART on a shared line
// with OUT2 off leaves the line alone, as its tri-stated output does on a PC.
class Uart8250 : public IoDevice, private LineWatcher {
 public:
  static constexpr uint16_t kPortCount = uart::kRegisterCount;

  Uart8250(Line& line, Pic8259& pic, uint8_t irq, Ticker& ticker);
  ~Uart8250() override;
  Uart8250(const Uart8250&) = delete;
  Uart8250& operator=(const Uart8250&) = delete;

  uint8_t in(uint16_t offset) override;
  void out(uint16_t offset, uint8_t value) override;
  void service() override;

  Line& line() { return line_; }
  uint8_t irq() const { return irq_; }
  uint16_t divisor() const { return static_cast<uint16_t>(dlm_ << 8 | dll_); }

  // The door's loop has passed once (it looked at its keyboard).
  void loopPassed();
  // A received byte the door can have now: in the receive buffer, taken during the last
  // pass, or in the line's queue with its character time come.
  bool receiveInHand();
  // When the line's next byte may be taken, while only its character time holds it. With
  // a burst in the line, when as many of it as the pacer catches up on are due: the door
  // then takes them in one run instead of waking once a character.
  std::optional<uint64_t> nextReceiveMicroseconds();

 private:
  bool divisorLatch() const { return lcr_ & uart::kLcrDivisorLatch; }
  uint8_t readReceiveBuffer();
  uint8_t readInterruptId();
  uint8_t readModemStatus();
  void transmit(uint8_t value);
  void writeInterruptEnable(uint8_t value);
  void writeModemControl(uint8_t value);
  void takeReceivedByte();
  void followLineSpeed();
  void lineChanged() override;
  // Reads what is kept of the line: its speed, whether it holds back; it may hold bytes.
  void lookAtLine();
  // Tells the bus whether the next boundary has anything for this UART to do.
  void reviewService();
  // Reads the line's modem status; only a change costs more than the look.
  void refreshModemStatus() {
    const uint8_t lines = line_.modemStatus() & uart::kMsrLines;
    if (lines != (msr_ & uart::kMsrLines))
      noteModemLines(lines);
  }
  void noteModemLines(uint8_t lines);
  // The one place that decides the interrupt request, after every change.
  void updateInterrupt();

  Line& line_;
  Pic8259& pic_;
  uint8_t irq_;
  Ticker& ticker_;
  ReceivePacer pacer_;
  uint32_t pacedCharactersPerSecond_ = 0;

  uint8_t rbr_ = 0;
  uint8_t ier_ = 0;
  uint8_t lcr_ = 0;
  uint8_t mcr_ = 0;
  uint8_t lsr_ = uart::kLsrThrEmpty | uart::kLsrTransmitterEmpty;
  uint8_t msr_ = 0;
  uint8_t scr_ = 0;
  uint8_t dll_ = 0;
  uint8_t dlm_ = 0;
  bool thrEmptyPending_ = false;
  bool interruptOutput_ = false;
  bool heldBackByteAllowed_ = true;
  bool tookThisPass_ = false;
  bool tookInLastPass_ = false;
  bool holdsBack_ = false; // the line's, as last looked at
  bool lineQuiet_ = false; // the line was found empty and has not changed since
};

} // namespace pc
