#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "pc/Cpu.h"
#include "pc/ExtInt14Service.h"
#include "pc/FossilService.h"
#include "pc/IoBus.h"
#include "pc/Pic8259.h"
#include "pc/Uart8250.h"
#include "sim/CallerPeer.h"
#include "sim/Int14Driver.h"
#include "sim/SimTicker.h"

namespace sim {

// The serial side of a simulated PC: the I/O bus, the interrupt controller, the processor,
// COM1..COM4 each on a caller peer of its own, and the INT 14h driver chosen (a FOSSIL
// driver on COM1..COM4, the extended driver on ports 9..16, or none). The UARTs start as
// a host system leaves them: 8 data bits, no parity, 1 stop bit, 9600 bps, DTR and RTS on.
class SimSerial {
 public:
  struct ComPort {
    uint16_t baseAddress;
    uint8_t irq;
  };
  static constexpr int kComPorts = 4;
  static constexpr std::array<ComPort, kComPorts> kComPortLayout{
      {{0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3}}};
  static constexpr uint16_t kFirstExtendedPort = 9;
  static constexpr uint16_t kLastExtendedPort = 16;
  // The extended driver's port index for port number n is n - 8.
  static constexpr uint16_t kExtendedIndexOffset = 8;

  explicit SimSerial(Int14Driver driver = Int14Driver::None);
  SimSerial(const SimSerial&) = delete;
  SimSerial& operator=(const SimSerial&) = delete;

  CallerPeer& com(int number) { return *comPeers_.at(number - 1); } // 1..4
  pc::Uart8250& uart(int number) { return *uarts_.at(number - 1); }
  CallerPeer& extendedPort(uint16_t portNumber) {
    return *extendedPeers_.at(portNumber - kFirstExtendedPort);
  }
  pc::FossilService& fossil() { return fossil_; }
  // The door's loop has passed once: a line that holds back may hand over a byte.
  void loopPassed() {
    for (auto& uart : uarts_)
      uart->loopPassed();
  }
  pc::ExtInt14Service& extended() { return extended_; }

  SimTicker ticker;
  pc::IoBus io;
  pc::Pic8259 pic;
  pc::Cpu cpu{io, pic};

 private:
  void programAsHostLeftIt(uint16_t baseAddress);

  std::array<std::unique_ptr<CallerPeer>, kComPorts> comPeers_;
  std::array<std::unique_ptr<pc::Uart8250>, kComPorts> uarts_;
  std::array<std::unique_ptr<CallerPeer>, kLastExtendedPort - kFirstExtendedPort + 1>
      extendedPeers_;
  pc::FossilService fossil_{io};
  pc::ExtInt14Service extended_{ticker};
};

} // namespace sim
