#pragma once
#include <cstdint>

#include "state/Door.h"

namespace door {

constexpr int16_t kNoKey = -1;

// Waits until a key ends the wait or the call ends (time, carrier, inactivity).
void waitWithWatchdog(Door& door, int16_t& keySlot);
// A busy wait of whole seconds of the DOS clock.
void delaySeconds(Door& door, int16_t seconds);
// Takes one pending key from the caller or the operator and acts on the page keys.
void checkPauseKeys(Door& door);

} // namespace door
