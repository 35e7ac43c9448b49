#pragma once
#include <cstdint>

#include "state/Door.h"
#include "supervision/KeySlot.h"

namespace door {

// Waits until a key ends the wait or the call ends (time, carrier, inactivity).
void waitWithWatchdog(Door& door, int16_t& keySlot);
// Takes one pending key from the caller or the operator and acts on the page keys.
void checkPauseKeys(Door& door);

} // namespace door
