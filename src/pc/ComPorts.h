#pragma once
#include <array>
#include <cstdint>
#include <optional>

namespace pc {

// The PC's serial ports as every part of the machine numbers them: COM1..COM4 at the
// BIOS's standard base addresses and interrupt lines, ports 1..8 on UARTs, the ports
// above 8 served by the extended INT 14h driver only.
struct StandardComPort {
  uint16_t baseAddress;
  uint8_t irq;
};

constexpr std::array<StandardComPort, 4> kStandardComPorts{
    {{0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3}}};
constexpr int kLastUartPort = 8;
// The board carries ports 1 up to this one.
constexpr int kLastComPort = 64;

// COM1..COM4's standard layout; empty for any other port.
constexpr std::optional<StandardComPort> standardComPort(int port) {
  if (port < 1 || port > static_cast<int>(kStandardComPorts.size()))
    return std::nullopt;
  return kStandardComPorts[static_cast<std::size_t>(port - 1)];
}

constexpr bool isExtendedPort(int port) { return port > kLastUartPort; }
// FOSSIL numbers the ports from 0 for COM1 (DX).
constexpr uint16_t fossilPortIndex(int port) { return static_cast<uint16_t>(port - 1); }
// The extended driver numbers its ports from 1 for port 9 (DX).
constexpr uint16_t extendedPortIndex(int port) {
  return static_cast<uint16_t>(port - kLastUartPort);
}

} // namespace pc
