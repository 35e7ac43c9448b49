#pragma once
#include <cstdint>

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
// Transmitting: the transmitter is ready at once; bytes written go to Line::send. The
// line is flushed when a run of sends ends: when DTR or RTS changes, or once more than
// kSendRunBoundaries boundaries pass with no byte written. A polled send loop passes at
// most six between two bytes: the line status poll, the CTS poll and the write, each
// with a boundary on entry and one on return.
//
// Interrupt: the request reaches the controller only while OUT2 is set. The UART drives
// its controller line only when its output changes, so a second UART on a shared line
// with OUT2 off leaves the line alone, as its tri-stated output does on a PC.
class Uart8250 : public IoDevice {
 public:
  static constexpr uint16_t kPortCount = uart::kRegisterCount;
  static constexpr uint8_t kSendRunBoundaries = 6;

  Uart8250(Line& line, Pic8259& pic, uint8_t irq, Ticker& ticker);

  uint8_t in(uint16_t offset) override;
  void out(uint16_t offset, uint8_t value) override;
  void service() override;

  Line& line() { return line_; }
  uint8_t irq() const { return irq_; }
  // The receive buffer holds a byte not read yet.
  bool hasReceivedByte() const { return lsr_ & uart::kLsrDataReady; }
  uint16_t divisor() const { return static_cast<uint16_t>(dlm_ << 8 | dll_); }

 private:
  bool divisorLatch() const { return lcr_ & uart::kLcrDivisorLatch; }
  uint8_t readReceiveBuffer();
  uint8_t readInterruptId();
  uint8_t readModemStatus();
  void transmit(uint8_t value);
  void writeInterruptEnable(uint8_t value);
  void writeModemControl(uint8_t value);
  void takeReceivedByte();
  void refreshModemStatus();
  void flushSends();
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

  bool sendsUnflushed_ = false;
  uint8_t boundariesSinceSend_ = 0;
};

} // namespace pc
