#pragma once
#include <cstdint>

namespace door {

// The caller's line access method.
enum class PortKind : int16_t { Uart = 0, Fossil = 1, ExtInt14 = 2 };

// The host's 16-bit setting: 1 and 2 choose FOSSIL and the extended driver, any other
// value the built-in UART driver.
inline PortKind portKindFrom(int16_t value) {
  if (value == 1)
    return PortKind::Fossil;
  if (value == 2)
    return PortKind::ExtInt14;
  return PortKind::Uart;
}

} // namespace door
