#pragma once
#include <cstdint>

#include "pc/IoBus.h"

namespace door {

// Whether an 8250-family UART answers at the base address: an aligned base whose
// interrupt enable register reads as one. Reads only that register, which has no side
// effect; nothing is written.
bool uartPresent(pc::IoBus& io, uint16_t baseAddress);
// Fails with DosError 68 (device unavailable) when no UART answers there.
void requireUart(pc::IoBus& io, uint16_t baseAddress);

} // namespace door
