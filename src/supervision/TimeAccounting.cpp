#include "supervision/TimeAccounting.h"

#include "comm/Port.h"
#include "supervision/HangUp.h"
#include "supervision/Watchdog.h"
#include "term/OutputPath.h"

namespace door {

namespace {

constexpr int16_t kTimeExpiredDtrLowSeconds = 2;

} // namespace

int32_t secondOfDay(Door& door) {
  const pc::TimeOfDay time = door.pc.dos.timeOfDay();
  int32_t seconds = (time.hours * 60 + time.minutes) * 60 + time.seconds;
  // Round to the nearest second, halves to the even one.
  if (time.hundredths > 50 || (time.hundredths == 50 && seconds % 2 == 1))
    ++seconds;
  return seconds;
}

int16_t minuteOfDay(Door& door) { return static_cast<int16_t>(secondOfDay(door) / 60); }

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

void updateMinutesLeft(Door& door) {
  DoorState& state = door.state;
  const int16_t sinceLogon = minuteDiff(minuteOfDay(door), state.logonMinute);
  state.minutesLeft =
      static_cast<int16_t>(state.minutesAvailable - sinceLogon + state.creditMinutes);
}

void checkTimeAndCarrier(Door& door, int16_t& keySlot) {
  DoorState& state = door.state;
  state.pageLineCount = 0;
  keySlot = kNoKey;
  updateMinutesLeft(door);
  if (state.minutesLeft < 0) {
    writeText(door, state.crText + state.lfText + "Time Expired." + state.crText + state.lfText);
    hangUp(door, kTimeExpiredDtrLowSeconds);
    return;
  }
  checkCarrier(door);
}

} // namespace door
