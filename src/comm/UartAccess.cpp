#include "comm/UartAccess.h"

#include "comm/UartProbe.h"

namespace door {

bool UartAccess::open(const ChannelRecord& channel) {
  requireUart(io_, static_cast<uint16_t>(channel.baseAddress));
  uart_.install(channel.portNumber, channel.baseAddress, channel.irq, channel.flowMode);
  uart_.setRtsBit(pc::uart::kMcrRts);
  return true;
}

int16_t UartAccess::byteWaiting() { return uart_.hasByte(); }

// 0 when the ring is empty, the same as a received NUL: callers ask byteWaiting first.
int16_t UartAccess::readByte() { return uart_.readByte(); }

// The polled send gives up by itself once the carrier is gone.
void UartAccess::send(std::string_view bytes, const std::function<bool()>&) {
  uart_.sendBytes(bytes);
}

bool UartAccess::carrierPresent() { return uart_.carrierPresent() != 0; }

void UartAccess::setDtr(int16_t on) { uart_.setDtrBit(on); }

// Leaves DTR and RTS up, so the caller stays connected for the host.
void UartAccess::release() { uart_.remove(); }

} // namespace door
