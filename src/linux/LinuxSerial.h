// The serial side of the PC on Linux: the serial board with the COM ports of the
// settings, each on the Linux line its setting names, and the INT 14h driver the
// settings load.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "linux/MachineSettings.h"
#include "linux/SteadyTicker.h"
#include "pc/Line.h"
#include "pc/SerialBoard.h"

namespace lnx {

// Opens the line a COM port's setting names (it may wait for a caller); called when the
// door first raises DTR on the port.
using LineOpener = std::function<std::unique_ptr<pc::Line>(int port, const ComPortSetting&)>;

class LinuxSerial {
 public:
  LinuxSerial(const MachineSettings& settings, const LineOpener& openLine);
  LinuxSerial(const LinuxSerial&) = delete;
  LinuxSerial& operator=(const LinuxSerial&) = delete;

  pc::SerialBoard& board() { return *board_; }
  // A caller byte is waiting that no descriptor shows (taken from its line already).
  bool inputWaiting() const { return board_->inputWaiting(); }
  // No line has a carrier: every caller has hung up (or there is no line at all).
  bool callersGone() const;
  std::vector<int> pollDescriptors() const;
  // Writes out what the lines hold in their send buffers.
  void flushLines();

 private:
  SteadyTicker ticker_;
  std::vector<std::unique_ptr<pc::Line>> lines_;
  std::unique_ptr<pc::SerialBoard> board_;
};

} // namespace lnx
