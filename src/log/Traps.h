#pragma once
#include <cstdint>

#include "state/Door.h"

namespace door {

// The two error traps; each reports, closes every file, logs and ends in exitDoor.
[[noreturn]] void configTrap(Door& door);
[[noreturn]] void generalTrap(Door& door, int16_t errorNumber);
// Hands a failure to the trap in force; a failure inside a trap is not trapped again.
[[noreturn]] void trapFailure(Door& door, int16_t errorNumber);

} // namespace door
