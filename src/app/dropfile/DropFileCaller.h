#pragma once
#include <cstdint>

#include "app/dropfile/DropFile.h"
#include "app/settings/MachineSettings.h"

namespace lnx {

// Where the drop file's caller is: the COM port the door opens, or none in local mode.
struct DropFileCaller {
  int16_t channel = 0; // the door's channel: the node (1..64), 0 in local mode
  int comPort = 0;     // 0 in local mode
  uint16_t baseAddress = 0;
  uint8_t irq = 0;
};

// Settles the caller's line from the drop file and the settings: a --com port given wins
// (the lowest one when several are); else DOOR32.SYS's telnet socket (comm type 2, a
// handle of 0 or more, open in this process, and a socket when it is the door's own
// terminal) becomes "com 1=fd:N,telnet". Throws
// StartRefused when a caller on a line has no line to be on. A node outside 1..64 runs on
// channel 1.
DropFileCaller settleDropFileCaller(const DropFileCall& call, MachineSettings& settings);

} // namespace lnx
