#include "linux/LinuxSerial.h"

#include <sched.h>

#include <stdexcept>

#include "linux/HangUpOnSignalLine.h"
#include "linux/OpenOnDtrLine.h"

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
    auto onDtr = std::make_unique<OpenOnDtrLine>(
        [openLine, port, setting] { return openLine(port, setting); });
    lines_.push_back(std::make_unique<HangUpOnSignalLine>(std::move(onDtr)));
    pc::Line& line = *lines_.back();
    if (port <= kLastUartPort) {
      attachUart(port, setting, line);
    } else {
      extended_.addPort(static_cast<uint16_t>(port - kExtendedIndexOffset), line);
      extendedPorts = true;
    }
  }
  Int14Driver driver = settings.driver;
  if (driver == Int14Driver::Default) {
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
  fossil_.addPort(static_cast<uint16_t>(port - 1), setting.baseAddress);
}

bool LinuxSerial::hasBufferedInput() const {
  for (const auto& line : lines_) {
    if (line->hasBufferedInput())
      return true;
  }
  return false;
}

void LinuxSerial::flushLines() {
  for (const auto& line : lines_)
    line->flush();
}

std::vector<int> LinuxSerial::pollDescriptors() const {
  std::vector<int> descriptors;
  for (const auto& line : lines_) {
    if (line->pollDescriptor() >= 0)
      descriptors.push_back(line->pollDescriptor());
  }
  return descriptors;
}

} // namespace lnx
