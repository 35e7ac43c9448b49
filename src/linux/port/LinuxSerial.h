// The serial side of the PC on Linux: the serial board with the COM ports of the
// settings, each on the Linux line its setting names, and the INT 14h driver the
// settings load. It is the caller's side of the machine's wait: the lines say what to
// watch and take what arrived, the board says what the door has in hand.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "linux/port/ComPortSetting.h"
#include "linux/line/LinuxLine.h"
#include "linux/os/SteadyTicker.h"
#include "pc/Int14Driver.h"
#include "pc/SerialBoard.h"

namespace lnx {

// Opens the line a COM port's setting names (it may wait for a caller); called when the
// door first raises DTR on the port.
using LineOpener = std::function<std::unique_ptr<LinuxLine>(int port, const ComPortSetting&)>;

class LinuxSerial {
 public:
  // driver: the INT 14h driver to load; empty: the extended driver when a port above 8
  // is set, else a FOSSIL driver.
  LinuxSerial(const ComPortSettings& comPorts, std::optional<pc::Int14Driver> driver,
              const LineOpener& openLine);
  LinuxSerial(const LinuxSerial&) = delete;
  LinuxSerial& operator=(const LinuxSerial&) = delete;

  pc::SerialBoard& board() { return *board_; }
  // A caller byte the door can have now, in a device or in a line's queue.
  bool inputWaiting() { return board_->inputWaiting(); }
  // When a byte a line holds may be taken, or a line wants a look (steady microseconds).
  std::optional<uint64_t> wakeAtMicroseconds();
  // The door's loop has passed once: each UART may take its line's next byte.
  void loopPassed() { board_->loopPassed(); }
  // No line has a carrier: every caller has hung up (or there is no line at all).
  bool callersGone() const;
  // The machine's wait: what the lines watch, and what they take after it.
  void watch(PollSet& set);
  void ready(const PollSet& set);
  // The flush point before a wait: what the lines' send queues hold goes out.
  void flushLines();
  uint64_t nowMicroseconds() { return ticker_.nowMicroseconds(); }

 private:
  SteadyTicker ticker_;
  std::vector<std::unique_ptr<LinuxLine>> lines_;
  std::unique_ptr<pc::SerialBoard> board_;
};

} // namespace lnx
