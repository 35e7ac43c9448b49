/*
 * Wires each given port to its device: an ordinary port gets a UART on the I/O bus that the FOSSIL
 * driver also learns of, while an extended port goes to the extended driver alone. The constructor
 * does all the wiring; later calls merge the answers of drivers and UARTs or pass the loop signal
 * on.
 */
#include "pc/SerialBoard.h"

#include "pc/ComPorts.h"

namespace pc {

SerialBoard::SerialBoard(Ticker& ticker, const std::vector<SerialPort>& ports, Int14Driver driver)
    : extended_(ticker) {
  io.attach(Pic8259::kCommandPort, Pic8259::kPortCount, pic);
  for (const SerialPort& port : ports) {
    if (isExtendedPort(port.number))
      extended_.addPort(extendedPortIndex(port.number), port.line);
    else
      attachUart(port, ticker);
  }
  // With any other driver value no INT 14h service is set here, yet the UARTs stay reachable
  // through their ports.
  if (driver == Int14Driver::Fossil)
    cpu.setInt14Service(&fossil_);
  if (driver == Int14Driver::Extended)
    cpu.setInt14Service(&extended_);
}

void SerialBoard::attachUart(const SerialPort& port, Ticker& ticker) {
  auto& uart = uarts_[port.number];
  uart = std::make_unique<Uart8250>(port.line, pic, port.irq, ticker);
  io.attach(port.baseAddress, Uart8250::kPortCount, *uart);
  fossil_.addPort(fossilPortIndex(port.number), port.baseAddress);
}

bool SerialBoard::inputWaiting() {
  if (fossil_.hasReceived() || extended_.receiveInHand())
    return true;
  for (const auto& [number, uart] : uarts_) {
    if (uart->receiveInHand())
      return true;
  }
  return false;
}

std::optional<uint64_t> SerialBoard::nextReceiveMicroseconds() {
  std::optional<uint64_t> next = extended_.nextReceiveMicroseconds();
  for (const auto& [number, uart] : uarts_) {
    const std::optional<uint64_t> at = uart->nextReceiveMicroseconds();
    // The earliest time wins: 500 from the extended driver and 300 from a UART give 300.
    if (at && (!next || *at < *next))
      next = at;
  }
  return next;
}

void SerialBoard::loopPassed() {
  for (const auto& [number, uart] : uarts_)
    uart->loopPassed();
}

} // namespace pc
