#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "pc/Cpu.h"
#include "pc/FarPointer.h"
#include "pc/IoBus.h"
#include "pc/Uart8250Registers.h"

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

  // What install puts in the modem control register: DTR, RTS and OUT2, which gates the
  // interrupt onto the PC's bus.
  static constexpr uint8_t kMcrOnInstall =
      pc::uart::kMcrDtr | pc::uart::kMcrRts | pc::uart::kMcrOut2;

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
