#include "comm/UartDriver.h"

#include "pc/InterruptNumbers.h"
#include "pc/Pic8259.h"
#include "pc/Registers.h"

namespace door {

UartDriver::UartDriver(pc::Cpu& cpu, pc::IoBus& io)
    : cpu_(cpu), io_(io), handlerAddress_(cpu.registerHandler([this] { receiveInterrupt(); })) {}

// A vector still pointing here then holds no handler, and the Cpu only acknowledges it.
UartDriver::~UartDriver() { cpu_.unregisterHandler(handlerAddress_); }

void UartDriver::install(int16_t portNumber, int16_t baseAddress, int16_t irq, int16_t flowMode) {
  cpu_.disableInterrupts();
  ctsFlow_ = static_cast<uint8_t>(flowMode);
  const auto line = static_cast<uint8_t>(irq);
  vector_ = static_cast<uint8_t>(line + pc::Pic8259::kVectorBase);
  // Shifted in 16 bits: a line from 8 up leaves no bit in the low byte (mask 0xFF).
  const auto lineBit = static_cast<uint8_t>(line < 16 ? (1u << line) & 0xFF : 0);
  picMask_ = static_cast<uint8_t>(~lineBit);
  baseAddress_ = static_cast<uint16_t>(baseAddress);
  portNumber_ = portNumber;
  savedVector_ = readVector(vector_);
  writeIndex_ = 0;
  readIndex_ = 0;
  setVector(vector_, handlerAddress_);
  const uint8_t lineControl = io_.in(reg(pc::uart::kLineControl));
  io_.out(reg(pc::uart::kLineControl),
          lineControl & static_cast<uint8_t>(~pc::uart::kLcrDivisorLatch));
  io_.out(reg(pc::uart::kInterruptEnable), pc::uart::kIerReceivedData);
  io_.out(reg(pc::uart::kModemControl), kMcrOnInstall);
  io_.out(pc::Pic8259::kMaskPort, io_.in(pc::Pic8259::kMaskPort)&picMask_);
  cpu_.enableInterrupts();
}

void UartDriver::remove() {
  cpu_.disableInterrupts();
  io_.out(reg(pc::uart::kInterruptEnable), pc::uart::kIerNone);
  io_.out(pc::Pic8259::kMaskPort, io_.in(pc::Pic8259::kMaskPort) | static_cast<uint8_t>(~picMask_));
  setVector(vector_, savedVector_);
  cpu_.enableInterrupts();
}

// One byte per interrupt; the door's thread owns readIndex. A byte that finds the ring
// full (1151 unread) is dropped, so the unread bytes are never lost as a whole.
void UartDriver::receiveInterrupt() {
  const uint8_t byte = io_.in(reg(pc::uart::kData));
  const uint16_t next = nextSlot(writeIndex_);
  if (next != readIndex_) {
    ring_[writeIndex_] = byte;
    writeIndex_ = next;
  }
  io_.out(pc::Pic8259::kCommandPort, pc::Pic8259::kNonSpecificEoi);
}

uint8_t UartDriver::readByte() {
  cpu_.disableInterrupts();
  uint8_t byte = 0;
  if (readIndex_ != writeIndex_) {
    byte = ring_[readIndex_];
    readIndex_ = nextSlot(readIndex_);
  }
  cpu_.enableInterrupts();
  return byte;
}

int16_t UartDriver::hasByte() {
  cpu_.disableInterrupts();
  const int16_t waiting = readIndex_ != writeIndex_ ? 1 : 0;
  cpu_.enableInterrupts();
  return waiting;
}

// Each wait gives up when the carrier is gone, and the rest of the text is dropped: a
// dead line must not hang the door.
void UartDriver::sendBytes(std::string_view text) {
  for (const char byte : text) {
    if (!waitForTransmitter())
      return;
    if (ctsFlow_ != 0 && !waitForCts())
      return;
    io_.out(reg(pc::uart::kData), static_cast<uint8_t>(byte));
  }
}

int16_t UartDriver::carrierPresent() {
  return (io_.in(reg(pc::uart::kModemStatus)) & pc::uart::kMsrDcd) ? 1 : 0;
}

void UartDriver::setDtrBit(int16_t value) { setModemControlBit(pc::uart::kMcrDtr, value); }

void UartDriver::setRtsBit(int16_t value) { setModemControlBit(pc::uart::kMcrRts, value); }

// The value is ORed in unmasked: callers pass exactly 0 or the bit.
void UartDriver::setModemControlBit(uint8_t bit, int16_t value) {
  const uint8_t control = io_.in(reg(pc::uart::kModemControl));
  io_.out(
      reg(pc::uart::kModemControl),
      static_cast<uint8_t>((control & static_cast<uint8_t>(~bit)) | static_cast<uint8_t>(value)));
}

bool UartDriver::waitForTransmitter() {
  while (!(io_.in(reg(pc::uart::kLineStatus)) & pc::uart::kLsrThrEmpty)) {
    if (!carrierPresent())
      return false;
  }
  return true;
}

bool UartDriver::waitForCts() {
  for (;;) {
    const uint8_t status = io_.in(reg(pc::uart::kModemStatus));
    if (status & pc::uart::kMsrCts)
      return true;
    if (!(status & pc::uart::kMsrDcd))
      return false;
  }
}

uint16_t UartDriver::nextSlot(uint16_t slot) {
  return slot + 1 == kRingSlots ? 0 : static_cast<uint16_t>(slot + 1);
}

uint16_t UartDriver::reg(uint16_t offset) const {
  return static_cast<uint16_t>(baseAddress_ + offset);
}

pc::FarPointer UartDriver::readVector(uint8_t number) {
  pc::Registers regs;
  regs.setAh(pc::kDosGetVector);
  regs.setAl(number);
  cpu_.softwareInterrupt(pc::kIntDos, regs);
  return {regs.es, regs.bx};
}

void UartDriver::setVector(uint8_t number, pc::FarPointer address) {
  pc::Registers regs;
  regs.setAh(pc::kDosSetVector);
  regs.setAl(number);
  regs.ds = address.segment;
  regs.dx = address.offset;
  cpu_.softwareInterrupt(pc::kIntDos, regs);
}

} // namespace door
