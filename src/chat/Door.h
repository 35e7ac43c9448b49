#pragma once
#include <optional>

#include "chat/ChatConfig.h"
#include "chat/ChatPane.h"
#include "comm/CommState.h"
#include "host/DoorState.h"
#include "host/MainConfig.h"
#include "host/UserRecord.h"
#include "log/Trap.h"
#include "pc/Pc.h"
#include "term/ColorState.h"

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
