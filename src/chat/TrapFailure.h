#pragma once
#include <cstdint>

#include "state/Door.h"

namespace door {

// Hands a failure to the trap in force, which reports it, and ends the door through
// exitDoor; a failure inside a trap is not trapped again.
[[noreturn]] void trapFailure(Door& door, int16_t errorNumber);

} // namespace door
