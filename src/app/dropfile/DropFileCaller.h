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

// Settles the caller's line from the drop file and the settings. A --com port given wins
// (the lowest one when several are), also on a call the drop file says is local; a port
// set to "dropfile" (say "--com 1=dropfile,auto") takes the line the drop file hands over,
// with that port's settings. The line a BBS hands over, as each BBS means it:
//   - a DOOR32.SYS handle that is an open socket, whatever the comm type (WWIV says 0 and
//     gives the caller's socket): "fd:N";
//   - a local call (comm type 0, COM0) with a caller on stdio (callerOnStdio): "stdio";
//     without one it stays a local call on channel 0;
//   - comm type 1 or 2 with a handle that is the door's stdin or stdout (Mystic's 1, a
//     pty): "stdio"; with another open terminal or pipe: "fd:N".
// Those lines speak passive telnet (LineSetting.h). Throws StartRefused when a caller on
// a line has no line to be on: no handle, a handle not open in the door, one that is no
// line (a file), or the sysop's own terminal. A node outside 1..64 runs on channel 1.
DropFileCaller settleDropFileCaller(const DropFileCall& call, MachineSettings& settings);

// A caller is on the door's stdio: stdin is a socket or a pipe, or a terminal that is not
// the sysop's own. A terminal is the sysop's only when "console tty" is named: a BBS that
// starts a door on a pty names no console, and a sysop trying the door on a terminal names
// one. Anything else on stdin (/dev/null, a file) is no caller.
bool callerOnStdio(const MachineSettings& settings);

// Throws StartRefused when a port is still set to "dropfile": no drop file gave its line.
void refuseDropFileLinesLeft(const MachineSettings& settings);

} // namespace lnx
