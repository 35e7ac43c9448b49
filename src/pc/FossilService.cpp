/*
 * Answers INT 14h calls by working UART registers over the I/O bus. call() finds the port by DX,
 * chooses the action by AH and leaves the result in the caller's registers. Look-ahead, receive,
 * status and transmit all run poll(), which moves what the UART has into the port's buffer; the
 * door's bytes come from that buffer, in arrival order. The active flag is just recorded, so a
 * port never initialised is served the same way.
 */
#include "pc/FossilService.h"

#include "pc/FossilFunctions.h"
#include "pc/Uart8250Registers.h"

namespace pc {

using namespace fossil;

void FossilService::addPort(uint16_t index, uint16_t baseAddress) {
  ports_[index].baseAddress = baseAddress;
}

void FossilService::call(Registers& regs) {
  const auto found = ports_.find(regs.dx);
  if (found == ports_.end()) {
    if (regs.ah() == kFossilLookAhead)
      regs.ax = kFossilNoByte;
    if (regs.ah() == kFossilStatus)
      regs.ax = 0;
    if (regs.ah() == kFossilReceive)
      regs.ax = kFossilStatusTimeout << 8;
    return;
  }
  Port& port = found->second;
  switch (regs.ah()) {
  case kFossilInit:
    initialise(port, regs);
    break;
  case kFossilRelease:
    port.active = false;
    break;
  case kFossilFlowControl:
    port.flowControl = regs.al();
    break;
  case kFossilLookAhead:
    poll(port);
    // The byte stays queued, and its AH is zero: a received 0xFF gives 0x00FF, distinct from
    // kFossilNoByte.
    regs.ax = port.received.empty() ? kFossilNoByte : port.received.front();
    break;
  case kFossilReceive:
    receive(port, regs);
    break;
  case kFossilTransmit:
    transmit(port, regs);
    break;
  case kFossilStatus:
    regs.ax = status(port);
    break;
  default:
    break;
  }
}

uint8_t FossilService::flowControl(uint16_t index) const {
  const auto found = ports_.find(index);
  return found == ports_.end() ? 0 : found->second.flowControl;
}

bool FossilService::hasReceived() const {
  // Looks at the buffers alone, so a byte still in a UART does not count until a call has polled
  // it.
  for (const auto& [index, port] : ports_) {
    if (!port.received.empty())
      return true;
  }
  return false;
}

bool FossilService::active(uint16_t index) const {
  const auto found = ports_.find(index);
  return found != ports_.end() && found->second.active;
}

void FossilService::poll(Port& port) {
  // With the buffer full the loop stops before reading, which leaves further bytes to the UART.
  while (port.received.size() < kReceiveBufferBytes &&
         (readRegister(port, uart::kLineStatus) & uart::kLsrDataReady))
    port.received.push_back(readRegister(port, uart::kData));
}

uint16_t FossilService::status(Port& port) {
  poll(port);
  const uint8_t lineStatus = readRegister(port, uart::kLineStatus);
  uint8_t ah = lineStatus & (kFossilStatusRoom | kFossilStatusEmpty);
  // Data ready comes from the buffer, because poll() has normally just emptied the UART. One byte
  // held, an idle transmitter and carrier alone give 0x6188.
  if (!port.received.empty())
    ah |= kFossilStatusDataReady;
  const uint8_t al = readRegister(port, uart::kModemStatus) | kFossilStatusAlwaysSet;
  return static_cast<uint16_t>(ah << 8 | al);
}

void FossilService::initialise(Port& port, Registers& regs) {
  port.active = true;
  // Opening a port raises DTR (FOSSIL standard, function 04h).
  const uint8_t control = readRegister(port, uart::kModemControl);
  writeRegister(port, uart::kModemControl, control | uart::kMcrDtr);
  regs.ax = kFossilSignature;
  regs.bx = static_cast<uint16_t>(kFossilRevision << 8 | kFossilHighestFunction);
}

void FossilService::transmit(Port& port, Registers& regs) {
  // The modelled transmitter is ready at once, so the wait ends at the first poll.
  while (!(readRegister(port, uart::kLineStatus) & uart::kLsrThrEmpty)) {
  }
  writeRegister(port, uart::kData, regs.al());
  regs.ax = status(port);
}

void FossilService::receive(Port& port, Registers& regs) {
  poll(port);
  if (port.received.empty()) {
    regs.ax = kFossilStatusTimeout << 8;
    return;
  }
  // AH becomes zero here, which tells a received byte from the timeout answer 0x8000.
  regs.ax = port.received.front();
  port.received.pop_front();
}

uint8_t FossilService::readRegister(const Port& port, uint16_t offset) {
  return io_.in(static_cast<uint16_t>(port.baseAddress + offset));
}

void FossilService::writeRegister(const Port& port, uint16_t offset, uint8_t value) {
  io_.out(static_cast<uint16_t>(port.baseAddress + offset), value);
}

} // namespace pc
