#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "pc/Cpu.h"
#include "pc/FarPointer.h"
#include "pc/IoBus.h"

namespace door {

// The door's own interrupt-driven driver for an 8250/16450 UART on the first 8259
// controller: receives through an interrupt handler into a ring, sends by polling. It
// never sets speed, data bits, parity or a FIFO; the UART keeps what the host programmed.
//
// The handler writes only writeIndex and its slot; the door's thread writes only
// readIndex, and compares and moves the indexes with interrupts disabled.
class UartDriver {
 public:
  static constexpr uint16_t kRingSlots = 1152;

  // UART registers, as offsets from the base address, and their bits (8250 data sheet).
  static constexpr uint16_t kRegData = 0; // receive buffer / transmit holding
  static constexpr uint16_t kRegInterruptEnable = 1;
  static constexpr uint16_t kRegLineControl = 3;
  static constexpr uint16_t kRegModemControl = 4;
  static constexpr uint16_t kRegLineStatus = 5;
  static constexpr uint16_t kRegModemStatus = 6;
  static constexpr uint8_t kIerReceivedData = 0x01;
  static constexpr uint8_t kIerNone = 0x00;
  static constexpr uint8_t kLcrDivisorLatch = 0x80;
  static constexpr uint8_t kMcrDtr = 0x01;
  static constexpr uint8_t kMcrRts = 0x02;
  static constexpr uint8_t kMcrOut2 = 0x08;
  static constexpr uint8_t kMcrOnInstall = kMcrDtr | kMcrRts | kMcrOut2;
  static constexpr uint8_t kLsrThrEmpty = 0x20;
  static constexpr uint8_t kMsrCts = 0x10;
  static constexpr uint8_t kMsrDcd = 0x80;

  // The first interrupt controller.
  static constexpr uint16_t kPicCommandPort = 0x20;
  static constexpr uint16_t kPicMaskPort = 0x21;
  static constexpr uint8_t kPicEndOfInterrupt = 0x20;
  static constexpr uint8_t kPicVectorBase = 8;

  UartDriver(pc::Cpu& cpu, pc::IoBus& io);
  ~UartDriver();
  UartDriver(const UartDriver&) = delete;
  UartDriver& operator=(const UartDriver&) = delete;

  void install(int16_t portNumber, int16_t baseAddress, int16_t irq, int16_t flowMode);
  void remove();

  uint8_t readByte();
  int16_t hasByte();
  void sendBytes(std::string_view text);
  int16_t carrierPresent();
  void setDtrBit(int16_t value);
  void setRtsBit(int16_t value);

  // The state, read-only.
  int16_t portNumber() const { return portNumber_; }
  uint16_t baseAddress() const { return baseAddress_; }
  uint8_t vector() const { return vector_; }
  uint8_t ctsFlow() const { return ctsFlow_; }
  uint8_t picMask() const { return picMask_; }
  uint16_t writeIndex() const { return writeIndex_; }
  uint16_t readIndex() const { return readIndex_; }
  pc::FarPointer savedVector() const { return savedVector_; }
  pc::FarPointer handlerAddress() const { return handlerAddress_; }

 private:
  void receiveInterrupt();
  static uint16_t nextSlot(uint16_t slot);
  uint16_t reg(uint16_t offset) const;
  pc::FarPointer readVector(uint8_t number);
  void setVector(uint8_t number, pc::FarPointer address);
  void setModemControlBit(uint8_t bit, int16_t value);
  bool waitForTransmitter();
  bool waitForCts();

  pc::Cpu& cpu_;
  pc::IoBus& io_;
  pc::FarPointer handlerAddress_;

  int16_t portNumber_ = 2;
  uint16_t baseAddress_ = 0x2F8;
  uint8_t vector_ = 0x0B;
  uint8_t ctsFlow_ = 1;
  uint8_t picMask_ = 0xF7;
  uint16_t writeIndex_ = 0;
  uint16_t readIndex_ = 0;
  std::array<uint8_t, kRingSlots> ring_{};
  pc::FarPointer savedVector_;
};

} // namespace door
