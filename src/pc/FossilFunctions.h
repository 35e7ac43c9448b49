#pragma once
#include <cstdint>

// FOSSIL driver calls (INT 14h, AH = function, DX = port index), from the FOSSIL standard
// revision 5.
namespace pc::fossil {

constexpr uint8_t kFossilTransmit = 0x01; // AL = byte, waits for room; AX = status
constexpr uint8_t kFossilReceive = 0x02;  // waits for a byte; AL = the byte
constexpr uint8_t kFossilStatus = 0x03;   // AH = line status, AL = modem status
constexpr uint8_t kFossilInit = 0x04;     // AX = kFossilSignature when the port is served
constexpr uint8_t kFossilRelease = 0x05;
constexpr uint8_t kFossilLookAhead = 0x0C;   // AX = next byte, or kFossilNoByte
constexpr uint8_t kFossilFlowControl = 0x0F; // AL = flow bits

constexpr uint16_t kFossilSignature = 0x1954;
constexpr uint16_t kFossilNoByte = 0xFFFF;
constexpr uint8_t kFossilRevision = 5;
constexpr uint8_t kFossilHighestFunction = 0x1B;

// Flow control bits in AL of kFossilFlowControl.
constexpr uint8_t kFossilFlowXonXoffSend = 0x01;
constexpr uint8_t kFossilFlowCtsRts = 0x02;
constexpr uint8_t kFossilFlowXonXoffReceive = 0x08;

// Status bits: AH as the line status register, AL as the modem status register.
constexpr uint8_t kFossilStatusDataReady = 0x01;
constexpr uint8_t kFossilStatusOverrun = 0x02;
constexpr uint8_t kFossilStatusRoom = 0x20;
constexpr uint8_t kFossilStatusEmpty = 0x40;
constexpr uint8_t kFossilStatusTimeout = 0x80;
constexpr uint8_t kFossilStatusCarrier = 0x80;
// AL bit 3 is always set in a FOSSIL status, so a valid status is never zero.
constexpr uint8_t kFossilStatusAlwaysSet = 0x08;

} // namespace pc::fossil
