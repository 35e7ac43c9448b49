#include "chat/RunDoor.h"

#include <new>
#include <stdexcept>

#include "chat/ChatLoop.h"
#include "chat/ChatScreen.h"
#include "chat/ExitDoor.h"
#include "chat/ReadChatConfig.h"
#include "chat/TrapFailure.h"
#include "host/DoorStartup.h"
#include "pc/DosError.h"
#include "pc/FailureNumber.h"
#include "state/EndRequest.h"
#include "supervision/TimeAccounting.h"
#include "term/OutputPath.h"

namespace door {

namespace {

void startPane(ChatPane& pane) {
  pane.cycleStep = 1;
  pane.row = 2;
  pane.column = pane.firstColumn;
  pane.wordBuffer.clear();
}

void runDoorSteps(Door& door) {
  door.operatorPane.lowerHalfPending = true;
  door.callerPane.lowerHalfPending = true;
  door.state.chatStartMinute = minuteOfDay(door);
  door.trapInForce = Trap::Config;
  readChatConfig(door);
  door.trapInForce = Trap::General;
  door.chatConfig.colorCycling = door.chatConfig.cycleSwitch == "Y";
  startPane(door.operatorPane);
  startPane(door.callerPane);
  doorStartup(door);
  clearScreen(door);
  drawChatScreen(door);
  chatLoop(door);
}

void trap(Door& door, int16_t number, const std::string& detail) {
  door.trapped = TrappedFailure{door.trapInForce, number, detail};
  trapFailure(door, number);
}

} // namespace

void runDoor(Door& door) {
  try {
    try {
      runDoorSteps(door);
    } catch (const EndRequest&) {
      // A step below asked to end the run; its way out is the same as the chat's.
    }
    exitDoor(door);
  } catch (const pc::DosError& failure) {
    trap(door, failure.number(), failure.what());
  } catch (const std::bad_alloc&) {
    // Memory and text space running out are run-time failures like any other: reported
    // by the trap in force, and the door still ends through its one exit.
    trap(door, pc::kOutOfMemory, "out of memory");
  } catch (const std::length_error&) {
    trap(door, pc::kOutOfStringSpace, "out of string space");
  }
}

} // namespace door
