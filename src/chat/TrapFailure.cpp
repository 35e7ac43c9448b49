/*
 * Turns a failure into an orderly end: the trap's report, then exitDoor, with a plain line and
 * endWithoutTrap when a DosError interrupts either.
 */
#include "chat/TrapFailure.h"

#include "chat/ExitDoor.h"
#include "log/Traps.h"
#include "pc/DosError.h"
#include "term/DecimalDigits.h"

namespace door {

void trapFailure(Door& door, int16_t errorNumber) {
  const Trap trap = door.trapInForce;
  // Cleared first, so a failure in the report or exitDoor finds no trap in force.
  door.trapInForce = Trap::None;
  try {
    if (trap == Trap::Config)
      configTrap(door);
    else
      generalTrap(door, errorNumber);
    door.exitingFromTrap = true;
    exitDoor(door);
  } catch (const pc::DosError& failure) {
    writePlainLine(door, "Error " + decimalDigits(failure.number()) +
                             " while ending the door: " + failure.what());
    endWithoutTrap(door);
  }
}

} // namespace door
