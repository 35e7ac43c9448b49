/*
 * Stacks the layers of each COM port's line, gives the serial board a reference to the top of each
 * stack, and from then on relays the machine's wait between the two. The real line is opened
 * later, from inside the stack. For a wait, wakeAtMicroseconds supplies the deadline, flushLines
 * empties the send queues, watch collects descriptors and ready passes the results back.
 */
#include "linux/port/LinuxSerial.h"

#include <sched.h>

#include <stdexcept>

#include "linux/layer/CachedLine.h"
#include "linux/layer/HangUpOnSignalLine.h"
#include "linux/layer/OpenOnDtrLine.h"
#include "pc/ComPorts.h"

namespace lnx {

LinuxSerial::LinuxSerial(const ComPortSettings& comPorts, std::optional<pc::Int14Driver> driver,
                         const LineOpener& openLine) {
  std::vector<pc::SerialPort> ports;
  bool extendedPorts = false;
  for (const auto& [port, setting] : comPorts) {
    if (!pc::isExtendedPort(port) && setting.baseAddress == 0) {
      throw std::runtime_error("COM" + std::to_string(port) + " needs base= and irq= settings");
    }
    // The lambda keeps its own copies of the opener, port and setting, because it runs after this
    // constructor's arguments may be gone.
    auto onDtr = std::make_unique<OpenOnDtrLine>(
        [openLine, port = port, setting = setting] { return openLine(port, setting); });
    // The UART's accesses stop at the cache; a stop signal is still seen at every one.
    lines_.push_back(
        std::make_unique<HangUpOnSignalLine>(std::make_unique<CachedLine>(std::move(onDtr))));
    // The line object lives on the heap, so lines_ can grow without moving it under the board.
    ports.push_back({port, setting.baseAddress, setting.irq, *lines_.back()});
    extendedPorts = extendedPorts || pc::isExtendedPort(port);
  }
  board_ = std::make_unique<pc::SerialBoard>(
      ticker_, ports,
      driver.value_or(extendedPorts ? pc::Int14Driver::Extended : pc::Int14Driver::Fossil));
  board_->cpu.setMultitasker([] { sched_yield(); });
}

std::optional<uint64_t> LinuxSerial::wakeAtMicroseconds() {
  std::optional<uint64_t> wake = board_->nextReceiveMicroseconds();
  for (const auto& line : lines_) {
    const std::optional<uint64_t> other = line->wakeAtMicroseconds();
    // The earliest deadline wins: a board at 5000 with lines at none and 3000 gives 3000. The
    // result stays empty only when nobody has a deadline.
    if (other && (!wake || *other < *wake))
      wake = other;
  }
  return wake;
}

bool LinuxSerial::callersGone() const {
  for (const auto& line : lines_) {
    if ((line->modemStatus() & pc::kLineDcd) != 0)
      return false;
  }
  return true;
}

void LinuxSerial::watch(PollSet& set) {
  for (const auto& line : lines_)
    line->watch(set);
}

void LinuxSerial::ready(const PollSet& set) {
  // Whatever a line took in, or learnt of its peer, its UART looks at from the next
  // boundary on.
  for (const auto& line : lines_) {
    line->ready(set);
    line->changed();
  }
}

void LinuxSerial::flushLines() {
  for (const auto& line : lines_)
    line->flush();
}

} // namespace lnx
