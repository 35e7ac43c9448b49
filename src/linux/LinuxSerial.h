// The serial side of the PC on Linux: the I/O bus, the interrupt controller, the
// processor, a UART for each COM port 1..8 of the settings on its line, the extended
// driver's ports above 8, and the INT 14h driver the settings load.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "linux/LinuxLine.h"
#include "linux/MachineSettings.h"
#include "linux/SteadyTicker.h"
#include "pc/Cpu.h"
#include "pc/ExtInt14Service.h"
#include "pc/FossilService.h"
#include "pc/IoBus.h"
#include "pc/Pic8259.h"
#include "pc/Uart8250.h"

namespace lnx {

// Opens the line a COM port's setting names (it may wait for a caller).
using LineOpener = std::function<std::unique_ptr<LinuxLine>(int port, const ComPortSetting&)>;

class LinuxSerial {
 public:
  static constexpr int kLastUartPort = 8;

  LinuxSerial(const MachineSettings& settings, const LineOpener& openLine);
  LinuxSerial(const LinuxSerial&) = delete;
  LinuxSerial& operator=(const LinuxSerial&) = delete;

  // The machine's wait: what the lines watch, and what they take after it.
  void watch(PollSet& set);
  void ready(const PollSet& set);
  // A received byte the door can have now, in a device or in a line's queue.
  bool receiveInHand();
  // When a byte a line holds may be taken, or a line wants a look (steady microseconds).
  std::optional<uint64_t> wakeAtMicroseconds();
  // The door's loop has passed once: a line that holds back may hand over a byte.
  void loopPassed();
  // The flush point before a wait: what the lines' send queues hold goes out.
  void flushLines();

  SteadyTicker ticker;
  pc::IoBus io;
  pc::Pic8259 pic;
  pc::Cpu cpu{io, pic};

 private:
  void attachUart(int port, const ComPortSetting& setting, pc::Line& line);

  std::vector<std::unique_ptr<LinuxLine>> lines_;
  std::vector<std::unique_ptr<pc::Uart8250>> uarts_;
  pc::FossilService fossil_{io};
  pc::ExtInt14Service extended_{ticker};
};

} // namespace lnx
