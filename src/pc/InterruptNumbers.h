#pragma once
#include <cstdint>

namespace pc {

// Software interrupts and the service calls the door makes through them.
constexpr uint8_t kIntSerial = 0x14;
constexpr uint8_t kIntSystem = 0x15;
constexpr uint8_t kIntDos = 0x21;

constexpr uint8_t kDosSetVector = 0x25; // AL = vector, DS:DX = handler
constexpr uint8_t kDosGetVector = 0x35; // AL = vector; returns ES:BX

constexpr uint16_t kSystemGiveUpTimeSlice = 0x1000; // AX, the multitaskers' idle call

} // namespace pc
