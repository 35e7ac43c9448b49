// A COM port's setting: the Linux line it is attached to and its UART's place on the bus.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "linux/port/LineSetting.h"

namespace lnx {

struct ComPortSetting {
  std::string line;        // the line and its settings, e.g. "telnet-listen:127.0.0.1:2323"
  LineSetting lineSetting; // the same, parsed once when the settings are read
  uint16_t baseAddress = 0;
  uint8_t irq = 0;
};

// The COM ports of the machine, by port number.
using ComPortSettings = std::map<int, ComPortSetting>;

} // namespace lnx
