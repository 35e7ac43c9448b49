#pragma once
#include <cstdint>

#include "state/Door.h"
#include "supervision/DosClock.h"

namespace door {

// The caller's minutes, counted on the DOS clock (DosClock.h).
void updateMinutesLeft(Door& door);
// Ends the call when the caller's time is used up, otherwise checks the carrier.
void checkTimeAndCarrier(Door& door, int16_t& keySlot);

} // namespace door
