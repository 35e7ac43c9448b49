/*
 * Builds the serial hardware from the settings and gives the machine's wait one view of it. Each
 * port gets a line that hangs up on a signal; ports up to 8 reach it through a UART on the I/O
 * bus, higher ones through the extended driver. The wait methods then ask or serve these lines and
 * devices together.
 */
#include "linux/LinuxSerial.h"

#include <sched.h>

#include <stdexcept>

#include "linux/HangUpOnSignalLine.h"

namespace lnx {

namespace {

// The extended driver numbers its ports from 1 for port 9.
constexpr int kExtendedIndexOffset = 8;

} // namespace

LinuxSerial::LinuxSerial(const MachineSettings& settings, const LineOpener& openLine) {
  io.attach(pc::Pic8259::kCommandPort, pc::Pic8259::kPortCount, pic);
  bool extendedPorts = false;
  for (const auto& [port, setting] : settings.comPorts) {
    if (port <= kLastUartPort && setting.baseAddress == 0) {
      throw std::runtime_error("COM" + std::to_string(port) + " needs base= and irq= settings");
    }
    // Opening may wait for a caller. The line lives on the heap, so the reference taken next stays
    // valid as lines_ grows.
    lines_.push_back(std::make_unique<HangUpOnSignalLine>(openLine(port, setting)));
    pc::Line& line = *lines_.back();
    if (port <= kLastUartPort) {
      attachUart(port, setting, line);
    } else {
      // Port 9 becomes 1, port 10 becomes 2.
      extended_.addPort(static_cast<uint16_t>(port - kExtendedIndexOffset), line);
      extendedPorts = true;
    }
  }
  Int14Driver driver = settings.driver;
  if (driver == Int14Driver::Default) {
    // A single port above 8 is enough to choose the extended driver, as the FOSSIL driver is given
    // only UART ports.
    driver = extendedPorts ? Int14Driver::Extended : Int14Driver::Fossil;
  }
  if (driver == Int14Driver::Fossil)
    cpu.setInt14Service(&fossil_);
  if (driver == Int14Driver::Extended)
    cpu.setInt14Service(&extended_);
  cpu.setMultitasker([] { sched_yield(); });
}

void LinuxSerial::attachUart(int port, const ComPortSetting& setting, pc::Line& line) {
  uarts_.push_back(std::make_unique<pc::Uart8250>(line, pic, setting.irq, ticker));
  io.attach(setting.baseAddress, pc::Uart8250::kPortCount, *uarts_.back());
  // The FOSSIL driver counts from 0, so COM1 is port 0.
  fossil_.addPort(static_cast<uint16_t>(port - 1), setting.baseAddress);
}

void LinuxSerial::watch(PollSet& set) {
  for (const auto& line : lines_)
    line->watch(set);
}

void LinuxSerial::ready(const PollSet& set) {
  for (const auto& line : lines_)
    line->ready(set);
}

bool LinuxSerial::receiveInHand() {
  for (const auto& uart : uarts_) {
    if (uart->receiveInHand())
      return true;
  }
  return fossil_.receiveInHand() || extended_.receiveInHand();
}

std::optional<uint64_t> LinuxSerial::wakeAtMicroseconds() {
  std::optional<uint64_t> wake = extended_.nextReceiveMicroseconds();
  // Keeps the smaller time and skips absent ones: from none, 500 and 300 the result is 300. If no
  // source names a time, the result stays empty.
  auto earliest = [&wake](std::optional<uint64_t> other) {
    if (other && (!wake || *other < *wake))
      wake = other;
  };
  for (const auto& uart : uarts_)
    earliest(uart->nextReceiveMicroseconds());
  for (const auto& line : lines_)
    earliest(line->wakeAtMicroseconds());
  return wake;
}

void LinuxSerial::loopPassed() {
  for (const auto& uart : uarts_)
    uart->loopPassed();
}

void LinuxSerial::flushLines() {
  for (const auto& line : lines_)
    line->flush();
}

} // namespace lnx
