#include "comm/ExtInt14Access.h"

#include "pc/ComPorts.h"
#include "pc/ExtInt14Functions.h"
#include "pc/InterruptNumbers.h"

namespace door {

using namespace pc::ext14;

namespace {

// The driver's flow setting is the channel's tenfold: off 0, on 10, slow 20.
constexpr int16_t kFlowSettingFactor = 10;

} // namespace

ExtInt14Access::ExtInt14Access(int16_t portNumber, pc::Cpu& cpu)
    : portIndex_(pc::extendedPortIndex(portNumber)), cpu_(cpu) {}

// The driver's answer is not examined: it serves the port or it does not.
bool ExtInt14Access::open(const ChannelRecord& channel) {
  pc::Registers in;
  in.bx = static_cast<uint16_t>(kFlowSettingFactor * channel.flowMode);
  call(kExtInit, in);
  return true;
}

int16_t ExtInt14Access::byteWaiting() {
  return (call(kExtStatus).ah() & kExtStatusDataReady) ? 1 : 0;
}

int16_t ExtInt14Access::readByte() { return call(kExtReceive).al(); }

// Waits for room for the whole text, testing the carrier on every pass, then writes it in
// one block. An empty text still asks once and writes 0 bytes.
void ExtInt14Access::send(std::string_view bytes, const std::function<bool()>& stillOnline) {
  for (;;) {
    const uint16_t room = call(kExtOutputRoom).ax;
    if (bytes.size() <= room)
      break;
    if (!stillOnline())
      return;
  }
  pc::Registers in;
  in.cx = static_cast<uint16_t>(bytes.size());
  in.buffer = bytes;
  call(kExtBlockWrite, in);
}

bool ExtInt14Access::carrierPresent() { return call(kExtStatus).al() & kExtStatusCarrier; }

void ExtInt14Access::setDtr(int16_t on) { call(on != 0 ? kExtRaiseDtr : kExtLowerDtr); }

void ExtInt14Access::release() {}

// AL is 0 in every call the door makes.
pc::Registers ExtInt14Access::call(uint8_t function, pc::Registers regs) {
  regs.setAh(function);
  regs.setAl(0);
  regs.dx = portIndex_;
  cpu_.softwareInterrupt(pc::kIntSerial, regs);
  return regs;
}

} // namespace door
