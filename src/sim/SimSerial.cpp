/*
 * Builds the serial side of a test PC. One peer is made for each port, the peers are listed as
 * port descriptions, and the board is constructed from that list. Each COM port's UART is then set
 * up by register writes through the I/O bus, while the extended ports only get their modem lines
 * raised on the peer.
 */
#include "sim/SimSerial.h"

#include <vector>

#include "pc/ComPorts.h"
#include "pc/Uart8250Registers.h"

namespace sim {

namespace {

constexpr uint8_t kLcrEightNoneOne = 0x03;
constexpr uint16_t kDivisor9600 = 12; // 115200 / 9600

template <std::size_t N> std::array<std::unique_ptr<CallerPeer>, N> makePeers() {
  std::array<std::unique_ptr<CallerPeer>, N> peers;
  for (auto& peer : peers)
    peer = std::make_unique<CallerPeer>();
  return peers;
}

std::vector<pc::SerialPort>
portsOf(const std::array<std::unique_ptr<CallerPeer>, SimSerial::kComPorts>& comPeers,
        const std::array<std::unique_ptr<CallerPeer>, SimSerial::kExtendedPorts>& extendedPeers) {
  std::vector<pc::SerialPort> ports;
  for (int number = 1; number <= SimSerial::kComPorts; ++number) {
    const pc::StandardComPort layout = *pc::standardComPort(number);
    ports.push_back({number, layout.baseAddress, layout.irq, *comPeers[number - 1]});
  }
  // These ports are given base address 0 and IRQ 0. The first extended port takes peer 0.
  for (int number = SimSerial::kFirstExtendedPort; number <= SimSerial::kLastExtendedPort; ++number)
    ports.push_back({number, 0, 0, *extendedPeers[number - SimSerial::kFirstExtendedPort]});
  return ports;
}

} // namespace

// Members initialise in declaration order, so both peer arrays must stay declared before the
// board: portsOf dereferences every peer.
SimSerial::SimSerial(pc::Int14Driver driver)
    : comPeers_(makePeers<kComPorts>()), extendedPeers_(makePeers<kExtendedPorts>()),
      board_(ticker, portsOf(comPeers_, extendedPeers_), driver) {
  for (const pc::StandardComPort& port : pc::kStandardComPorts)
    programAsHostLeftIt(port.baseAddress);
  for (auto& peer : extendedPeers_)
    peer->setModemControl(pc::kLineDtr | pc::kLineRts);
}

void SimSerial::programAsHostLeftIt(uint16_t baseAddress) {
  using namespace pc::uart;
  const auto port = [baseAddress](uint16_t offset) {
    return static_cast<uint16_t>(baseAddress + offset);
  };
  // While the latch bit is set, the next two offsets reach the divisor: 12 goes out as low byte 12
  // and high byte 0.
  io.out(port(kLineControl), kLcrDivisorLatch);
  io.out(port(kData), kDivisor9600 & 0xFF);
  io.out(port(kInterruptEnable), kDivisor9600 >> 8);
  // This also clears the latch bit, so the data and interrupt enable registers answer at their
  // offsets again.
  io.out(port(kLineControl), kLcrEightNoneOne);
  io.out(port(kModemControl), kMcrDtr | kMcrRts);
}

} // namespace sim
