#include "sim/SimSerial.h"

#include "pc/Uart8250Registers.h"

namespace sim {

namespace {

constexpr uint8_t kLcrEightNoneOne = 0x03;
constexpr uint16_t kDivisor9600 = 12; // 115200 / 9600

} // namespace

SimSerial::SimSerial(Int14Driver driver) {
  io.attach(pc::Pic8259::kCommandPort, pc::Pic8259::kPortCount, pic);
  for (int index = 0; index < kComPorts; ++index) {
    const ComPort& port = kComPortLayout[index];
    comPeers_[index] = std::make_unique<CallerPeer>();
    uarts_[index] = std::make_unique<pc::Uart8250>(*comPeers_[index], pic, port.irq, ticker);
    io.attach(port.baseAddress, pc::Uart8250::kPortCount, *uarts_[index]);
    programAsHostLeftIt(port.baseAddress);
    fossil_.addPort(static_cast<uint16_t>(index), port.baseAddress);
  }
  for (uint16_t number = kFirstExtendedPort; number <= kLastExtendedPort; ++number) {
    auto& peer = extendedPeers_[number - kFirstExtendedPort];
    peer = std::make_unique<CallerPeer>();
    extended_.addPort(static_cast<uint16_t>(number - kExtendedIndexOffset), *peer);
    peer->setModemControl(pc::kLineDtr | pc::kLineRts);
  }
  if (driver == Int14Driver::Fossil)
    cpu.setInt14Service(&fossil_);
  if (driver == Int14Driver::ExtInt14)
    cpu.setInt14Service(&extended_);
}

void SimSerial::programAsHostLeftIt(uint16_t baseAddress) {
  using namespace pc::uart;
  const auto port = [baseAddress](uint16_t offset) {
    return static_cast<uint16_t>(baseAddress + offset);
  };
  io.out(port(kLineControl), kLcrDivisorLatch);
  io.out(port(kData), kDivisor9600 & 0xFF);
  io.out(port(kInterruptEnable), kDivisor9600 >> 8);
  io.out(port(kLineControl), kLcrEightNoneOne);
  io.out(port(kModemControl), kMcrDtr | kMcrRts);
}

} // namespace sim
