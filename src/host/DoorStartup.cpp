#include "host/DoorStartup.h"

#include <cstdlib>

#include "comm/Port.h"

namespace door {

// Stand-in until host start-up lands: the channel, the console and the line ends.
void doorStartup(Door &door) {
  DoorState &state = door.state;
  state.channel = static_cast<int16_t>(std::atoi(door.pc.dos.commandTail().c_str()));
  if (state.channel < 0 || state.channel > 64)
    door.pc.dos.terminate(0);
  state.localConsole = door.pc.dos.open("CONS:", pc::OpenMode::Output);
  openPort(door);
  state.crText = "\r";
  state.lfText = "\n";
  state.escText = "\x1b";
}

} // namespace door
