#pragma once
#include <gtest/gtest.h>

#include <string>

#include "chat/RunDoor.h"
#include "pc/ProgramEnd.h"
#include "sim/SimMachine.h"
#include "state/Door.h"

namespace support {

// A whole door on a fresh simulated PC.
struct SimDoor {
  explicit SimDoor(const std::string& commandTail = "",
                   pc::Int14Driver driver = pc::Int14Driver::None)
      : machine(commandTail, driver) {}

  // Runs the door to its end and gives the exit status.
  int run() {
    try {
      door::runDoor(door);
    } catch (const pc::ProgramEnd& end) {
      return end.status;
    }
    ADD_FAILURE() << "runDoor returned instead of ending the program";
    return -1;
  }

  sim::SimMachine machine;
  door::Door door{machine.pc};
};

// A GM_DT10.cfg with color cycling off.
inline constexpr const char* kPlainChatConfig = "9,U,5,U,B,N,1,2,3,4,5,6\r\n";

} // namespace support
