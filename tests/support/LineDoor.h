#pragma once
#include <string>
#include <string_view>

#include "fixture/BbsDescription.h"
#include "fixture/BbsWriter.h"
#include "sim/SimMachine.h"
#include "state/Door.h"
#include "supervision/TimeAccounting.h"

namespace support {

// A door on a fresh simulated PC, set up by hand as start-up leaves it up to the line:
// the host's files from a BBS description (channels.cfg says where the line is), the
// channel and port kind, CONS: open, the line-end texts set, an hour of time left, the
// idle limit at its lowest. The test opens the port itself.
struct LineDoor {
  LineDoor(std::string_view bbs, int16_t channel, door::PortKind kind,
           pc::Int14Driver driver = pc::Int14Driver::None)
      : machine("", driver) {
    fixture::writeBbs(fixture::parseDescription(bbs), machine.drive.path());
    machine.clock.setDate(2026, 12, 23);
    machine.clock.set(12, 0, 0, 0);
    door::DoorState& state = door.state;
    state.channel = channel;
    state.portKind = kind;
    state.localConsole = machine.dos.open("CONS:", pc::OpenMode::Output);
    state.crText = "\r";
    state.lfText = "\n";
    state.escText = "\x1b";
    state.minutesAvailable = 60;
    state.logonMinute = door::minuteOfDay(door);
    door.mainConfig.idleLimit = 90;
  }

  sim::SimMachine machine;
  door::Door door{machine.pc};
};

} // namespace support
