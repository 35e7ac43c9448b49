#include "comm/FossilAccess.h"

#include "comm/UartProbe.h"
#include "pc/ComPorts.h"
#include "pc/FossilFunctions.h"
#include "pc/InterruptNumbers.h"

namespace door {

using namespace pc::fossil;

namespace {

// FOSSIL flow control takes the channel's setting doubled: off 0, on 2 (CTS/RTS),
// slow 4.
constexpr int16_t kFlowControlFactor = 2;

} // namespace

FossilAccess::FossilAccess(int16_t portNumber, UartDriver& uart, pc::Cpu& cpu, pc::IoBus& io)
    : portIndex_(pc::fossilPortIndex(portNumber)), uart_(uart), cpu_(cpu), io_(io) {}

// Installing and removing the built-in driver at once leaves it holding the base address
// and flow setting for sending, the carrier and DTR, the UART with DTR, RTS and OUT2 on
// and its interrupts off, and the line's vector as it was: FOSSIL owns the interrupt.
bool FossilAccess::open(const ChannelRecord& channel) {
  requireUart(io_, static_cast<uint16_t>(channel.baseAddress));
  uart_.install(channel.portNumber, channel.baseAddress, channel.irq, channel.flowMode);
  uart_.remove();
  if (call(kFossilInit).ax != kFossilSignature)
    return false;
  call(kFossilFlowControl, static_cast<uint8_t>(kFlowControlFactor * channel.flowMode));
  uart_.setRtsBit(pc::uart::kMcrRts);
  return true;
}

int16_t FossilAccess::byteWaiting() { return call(kFossilLookAhead).ax == kFossilNoByte ? 0 : 1; }

int16_t FossilAccess::readByte() { return call(kFossilReceive).al(); }

void FossilAccess::send(std::string_view bytes, const std::function<bool()>&) {
  uart_.sendBytes(bytes);
}

bool FossilAccess::carrierPresent() { return uart_.carrierPresent() != 0; }

void FossilAccess::setDtr(int16_t on) { uart_.setDtrBit(on); }

void FossilAccess::release() { call(kFossilRelease); }

pc::Registers FossilAccess::call(uint8_t function, uint8_t al) {
  pc::Registers regs;
  regs.setAh(function);
  regs.setAl(al);
  regs.dx = portIndex_;
  cpu_.softwareInterrupt(pc::kIntSerial, regs);
  return regs;
}

} // namespace door
