#include "comm/UartProbe.h"

#include <string>

#include "pc/DosError.h"
#include "pc/FailureNumber.h"
#include "pc/Uart8250Registers.h"

namespace door {

namespace {

// The interrupt enable register has four bits; an 8250 reads the upper four as 0 (also
// the divisor latch's high byte in its place, for any speed above 28 bps), while an
// unclaimed port reads 0xFF.
constexpr uint8_t kIerUnusedBits = 0xF0;

} // namespace

bool uartPresent(pc::IoBus& io, uint16_t baseAddress) {
  // A UART decodes its eight registers from a base that is a multiple of eight. A base
  // inside another UART's range would reach that UART's registers under the wrong names
  // (its line control register passes the test below, its scratch register read as line
  // status never shows the transmitter empty), and every send would wait forever.
  if (baseAddress % pc::uart::kRegisterCount != 0)
    return false;
  const auto port = static_cast<uint16_t>(baseAddress + pc::uart::kInterruptEnable);
  return (io.in(port)&kIerUnusedBits) == 0;
}

void requireUart(pc::IoBus& io, uint16_t baseAddress) {
  if (!uartPresent(io, baseAddress))
    throw pc::DosError(pc::kDeviceUnavailable,
                       "no serial port at base address " + std::to_string(baseAddress));
}

} // namespace door
