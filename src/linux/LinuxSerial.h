// The serial side of the PC on Linux: the I/O bus, the interrupt controller, the
// processor, a UART for each COM port 1..8 of the settings on its line, the extended
// driver's ports above 8, and the INT 14h driver the settings load.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "linux/MachineSettings.h"
#include "linux/SteadyTicker.h"
#include "pc/Cpu.h"
#include "pc/ExtInt14Service.h"
#include "pc/FossilService.h"
#include "pc/IoBus.h"
#include "pc/Line.h"
#include "pc/Pic8259.h"
#include "pc/Uart8250.h"

namespace lnx {

// Opens the line a COM port's setting names (it may wait for a caller); called when the
// door first raises DTR on the port.
using LineOpener = std::function<std::unique_ptr<pc::Line>(int port, const ComPortSetting&)>;

class LinuxSerial {
 public:
  static constexpr int kLastUartPort = 8;

  LinuxSerial(const MachineSettings& settings, const LineOpener& openLine);
  LinuxSerial(const LinuxSerial&) = delete;
  LinuxSerial& operator=(const LinuxSerial&) = delete;

  // Bytes a line holds that its descriptor no longer shows.
  bool hasBufferedInput() const;
  std::vector<int> pollDescriptors() const;
  // Writes out what the lines hold in their send buffers.
  void flushLines();

  SteadyTicker ticker;
  pc::IoBus io;
  pc::Pic8259 pic;
  pc::Cpu cpu{io, pic};

 private:
  void attachUart(int port, const ComPortSetting& setting, pc::Line& line);

  std::vector<std::unique_ptr<pc::Line>> lines_;
  std::vector<std::unique_ptr<pc::Uart8250>> uarts_;
  pc::FossilService fossil_{io};
  pc::ExtInt14Service extended_{ticker};
};

} // namespace lnx
