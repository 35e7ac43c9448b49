/*
 * Sends ready-made bytes to the local console and, outside local mode, to the line. Only
 * writePlainText looks at the online flag; the other two write regardless.
 */
#include "term/ScreenWrites.h"

#include "comm/Port.h"

namespace door {

void writeSegment(Door& door, std::string_view bytes) {
  door.pc.dos.write(door.state.localConsole, bytes);
  if (!door.state.localMode)
    sendToPort(door, bytes);
}

void writePlainText(Door& door, std::string_view text) {
  checkCarrier(door);
  if (door.state.online)
    writeSegment(door, text);
}

void writeColorSequence(Door& door, std::string_view sequence) {
  if (!door.state.localMode)
    sendToPort(door, sequence);
  door.pc.dos.write(door.state.localConsole, sequence);
}

} // namespace door
