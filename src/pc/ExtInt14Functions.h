#pragma once
#include <cstdint>

// The extended INT 14h driver's calls (AH = function, DX = port index) for ports above 8.
namespace pc::ext14 {

constexpr uint8_t kExtReceive = 0x02; // AL = the byte
constexpr uint8_t kExtStatus = 0x03;  // AH = line status, AL = modem status
constexpr uint8_t kExtLowerDtr = 0x0B;
constexpr uint8_t kExtBlockWrite = 0x0E; // CX = count, ES:BX = bytes; AX = bytes taken
constexpr uint8_t kExtOutputRoom = 0x12; // AX = bytes the output buffer takes now
constexpr uint8_t kExtRaiseDtr = 0x13;
constexpr uint8_t kExtInit = 0x1E; // BX = flow setting

constexpr uint8_t kExtStatusDataReady = 0x01; // in AH
constexpr uint8_t kExtStatusRoom = 0x20;      // in AH
constexpr uint8_t kExtStatusEmpty = 0x40;     // in AH
constexpr uint8_t kExtStatusCarrier = 0x80;   // in AL, as the modem status register

} // namespace pc::ext14
