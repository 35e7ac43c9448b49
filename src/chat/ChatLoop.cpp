/*
 * Takes at most one caller byte and one operator key per pass, until ESC.
 */
#include "chat/ChatLoop.h"

#include "chat/PaneEcho.h"
#include "comm/Port.h"

namespace door {

void chatLoop(Door& door) {
  for (;;) {
    if (byteWaiting(door) != 0) {
      const auto byte = static_cast<uint8_t>(readPortByte(door));
      // After "~" or a backspace, the caller's next byte is looked for before the keyboard.
      if (handleCallerByte(door, byte) == EchoOutcome::PassOver)
        continue;
    }
    const std::string key = door.pc.dos.readKey();
    if (key.empty())
      continue;
    if (handleOperatorKey(door, key) == EchoOutcome::EscPressed)
      return;
  }
}

} // namespace door
