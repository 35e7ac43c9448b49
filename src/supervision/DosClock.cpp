/*
 * Derives seconds and minutes from the DOS time of day, and measures intervals that may cross
 * midnight once.
 */
#include "supervision/DosClock.h"

namespace door {

// 23:59:59.50 gives 86400, not 0, because 86399 is odd and rounds up.
int32_t secondOfDay(Door& door) {
  const pc::TimeOfDay time = door.pc.dos.timeOfDay();
  int32_t seconds = (time.hours * 60 + time.minutes) * 60 + time.seconds;
  // Round to the nearest second, halves to the even one.
  if (time.hundredths > 50 || (time.hundredths == 50 && seconds % 2 == 1))
    ++seconds;
  return seconds;
}

int16_t minuteOfDay(Door& door) { return static_cast<int16_t>(secondOfDay(door) / 60); }

// From 1439 to 1 is 1440 - 1439 + 1 = 2 minutes.
int16_t minuteDiff(int16_t now, int16_t start) {
  if (now >= start)
    return static_cast<int16_t>(now - start);
  return static_cast<int16_t>(kMinutesPerDay - start + now);
}

int32_t secondDiff(int32_t now, int32_t start) {
  if (now >= start)
    return now - start;
  return kSecondsPerDay - start + now;
}

// Zero or negative seconds return at once.
void delaySeconds(Door& door, int16_t seconds) {
  const int32_t start = secondOfDay(door);
  while (secondDiff(secondOfDay(door), start) < seconds) {
  }
}

} // namespace door
