#pragma once
#include <optional>

#include "pc/Pc.h"
#include "state/ChatConfig.h"
#include "state/ChatPane.h"
#include "state/ColorState.h"
#include "state/CommState.h"
#include "state/DoorState.h"
#include "state/MainConfig.h"
#include "state/Trap.h"
#include "state/UserRecord.h"

namespace door {

// Everything one run of the door holds, on the emulated PC it runs on. Each part
// belongs to one subsystem; a test builds a whole door on a fresh PC.
struct Door {
  explicit Door(pc::Pc& machine) : pc(machine) {}

  pc::Pc& pc;
  DoorState state;
  MainConfig mainConfig;
  UserRecord user;
  ChatConfig chatConfig;
  ChatPane operatorPane = makeOperatorPane();
  ChatPane callerPane = makeCallerPane();
  ColorState colorState;
  CommState comm;
  Trap trapInForce = Trap::None;
  bool exitingFromTrap = false;
  std::optional<TrappedFailure> trapped; // set when a trap has run
};

} // namespace door
