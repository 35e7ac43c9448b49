#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "pc/ComPorts.h"
#include "pc/Cpu.h"
#include "pc/ExtInt14Service.h"
#include "pc/FossilService.h"
#include "pc/Int14Driver.h"
#include "pc/IoBus.h"
#include "pc/Pic8259.h"
#include "pc/SerialBoard.h"
#include "pc/Uart8250.h"
#include "sim/CallerPeer.h"
#include "sim/SimTicker.h"

namespace sim {

// The serial side of a simulated PC: the serial board with COM1..COM4 each on a caller
// peer of its own, the extended driver's ports 9..16 likewise, and the INT 14h driver
// chosen (a FOSSIL driver on COM1..COM4, the extended driver on ports 9..16, or none).
// The UARTs start as a host system leaves them: 8 data bits, no parity, 1 stop bit,
// 9600 bps, DTR and RTS on.
class SimSerial {
 public:
  static constexpr int kComPorts = static_cast<int>(pc::kStandardComPorts.size());
  static constexpr uint16_t kFirstExtendedPort = pc::kLastUartPort + 1;
  static constexpr uint16_t kLastExtendedPort = 16;
  static constexpr int kExtendedPorts = kLastExtendedPort - kFirstExtendedPort + 1;

  explicit SimSerial(pc::Int14Driver driver = pc::Int14Driver::None);
  SimSerial(const SimSerial&) = delete;
  SimSerial& operator=(const SimSerial&) = delete;

  CallerPeer& com(int number) { return *comPeers_.at(number - 1); } // 1..4
  pc::Uart8250& uart(int number) { return board_.uart(number); }
  CallerPeer& extendedPort(uint16_t portNumber) {
    return *extendedPeers_.at(portNumber - kFirstExtendedPort);
  }
  pc::FossilService& fossil() { return board_.fossil(); }
  pc::ExtInt14Service& extended() { return board_.extended(); }
  // The door's loop has passed once (the keyboard was read).
  void loopPassed() { board_.loopPassed(); }

  SimTicker ticker;

 private:
  std::array<std::unique_ptr<CallerPeer>, kComPorts> comPeers_;
  std::array<std::unique_ptr<CallerPeer>, kExtendedPorts> extendedPeers_;
  pc::SerialBoard board_;

  void programAsHostLeftIt(uint16_t baseAddress);

 public:
  pc::IoBus& io = board_.io;
  pc::Pic8259& pic = board_.pic;
  pc::Cpu& cpu = board_.cpu;
};

} // namespace sim
