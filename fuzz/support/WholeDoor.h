#pragma once
#include <cstdio>
#include <cstdlib>

#include "chat/RunDoor.h"
#include "pc/ProgramEnd.h"
#include "sim/SimMachine.h"
#include "state/Door.h"

namespace fuzz {

// Stops the run with a message libFuzzer shows beside the crash.
[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::abort();
}

// Runs a whole door on `machine` to its end. The sysop presses ESC whenever the door
// finds the keyboard empty, and the clock moves on a hundredth at every reading, as a real
// one would under a busy wait (the hang-up pauses wait on the clock alone), so every run
// ends. The only way out is pc::ProgramEnd with
// status 0; anything else (a DosError past the trap, another exception, a normal return)
// escapes or aborts, and libFuzzer reports it.
inline void runWholeDoor(sim::SimMachine& machine) {
  machine.clock.setDate(2026, 12, 23);
  machine.clock.set(10, 30);
  machine.keyboard.whenEmpty = [&machine] { machine.keyboard.pushKey("\x1b"); };
  machine.clock.whenRead = [&machine] { machine.clock.advanceHundredths(1); };
  door::Door door{machine.pc};
  try {
    door::runDoor(door);
  } catch (const pc::ProgramEnd& end) {
    if (end.status != 0)
      fail("the door ended with a status other than 0");
    return;
  }
  fail("runDoor returned instead of ending the program");
}

} // namespace fuzz
