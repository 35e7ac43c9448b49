#pragma once
#include <cstdint>

#include "state/Door.h"

namespace door {

// The door's clock: whole seconds and minutes of the DOS time of day, their differences
// across midnight, and the busy wait on it.

constexpr int32_t kSecondsPerDay = 86400;
constexpr int16_t kMinutesPerDay = 1440;

// The nearest whole second of the DOS clock, 0..86400 (halves go to the even second).
int32_t secondOfDay(Door& door);
// secondOfDay / 60, 0..1440.
int16_t minuteOfDay(Door& door);
// Minutes from start to now, across midnight by the 1440-minute wrap.
int16_t minuteDiff(int16_t now, int16_t start);
// Seconds from start to now, across midnight by the 86400-second wrap.
int32_t secondDiff(int32_t now, int32_t start);
// A busy wait of whole seconds of the DOS clock.
void delaySeconds(Door& door, int16_t seconds);

} // namespace door
