// Caller bytes and operator keys through the two panes. The first byte switches the color
// cycle on or off; then each pair of bytes is one input: the first says whose (even: the
// caller's byte, odd: the operator's key, 3 mod 4: an extended key) and the second is
// the byte or scan code. After every input each pane's cursor stays inside its pane:
// rows 2..23, columns firstColumn..wrapColumn. The operator's ESC ends the chat.
#include <cstddef>
#include <cstdint>
#include <string>

#include "chat/EchoOutcome.h"
#include "chat/PaneEcho.h"
#include "sim/SimMachine.h"
#include "state/Door.h"
#include "support/WholeDoor.h"

namespace {

constexpr int16_t kFirstPaneRow = 2;
constexpr int16_t kLastPaneRow = 23;

sim::SimMachine& machine() {
  static sim::SimMachine shared;
  return shared;
}

void checkPane(const door::ChatPane& pane) {
  if (pane.row < kFirstPaneRow || pane.row > kLastPaneRow)
    fuzz::fail("a pane's row left rows 2..23");
  if (pane.column < pane.firstColumn || pane.column > pane.wrapColumn)
    fuzz::fail("a pane's column left its pane");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  sim::SimMachine& pc = machine();
  pc.console.clear();
  door::Door door{pc.pc};
  door.state.localMode = true;
  door.state.graphicsMode = 1;
  door.state.escText = "\x1b";
  door.state.localConsole = pc.dos.open("CONS:", pc::OpenMode::Output);
  door::ChatConfig& config = door.chatConfig;
  config.colorCycling = (data[0] & 1) != 0;
  config.callerCycleA = config.operatorCycleA = "1";
  config.callerCycleB = config.operatorCycleB = "2";
  config.callerCycleC = config.operatorCycleC = "3";

  for (size_t i = 1; i + 1 < size; i += 2) {
    const uint8_t whose = data[i];
    const uint8_t value = data[i + 1];
    door::EchoOutcome outcome = door::EchoOutcome::Done;
    if ((whose & 1) == 0) {
      outcome = door::handleCallerByte(door, value);
    } else {
      const std::string key = (whose & 3) == 3 ? std::string{'\0', static_cast<char>(value)}
                                               : std::string(1, static_cast<char>(value));
      outcome = door::handleOperatorKey(door, key);
    }
    if (outcome == door::EchoOutcome::EscPressed)
      break;
    checkPane(door.callerPane);
    checkPane(door.operatorPane);
  }
  pc.dos.close(door.state.localConsole);
  return 0;
}
