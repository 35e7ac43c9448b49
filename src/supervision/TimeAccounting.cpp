/*
 * Works out the caller's remaining minutes and ends the call once they go below zero.
 */
#include "supervision/TimeAccounting.h"

#include "comm/Port.h"
#include "supervision/HangUp.h"
#include "supervision/KeySlot.h"
#include "term/OutputPath.h"

namespace door {

namespace {

constexpr int16_t kTimeExpiredDtrLowSeconds = 2;

} // namespace

void updateMinutesLeft(Door& door) {
  DoorState& state = door.state;
  // With 30 available, 5 credit, logon at 1430 and now 10, 20 minutes have passed and 15 are left.
  const int16_t sinceLogon = minuteDiff(minuteOfDay(door), state.logonMinute);
  state.minutesLeft =
      static_cast<int16_t>(state.minutesAvailable - sinceLogon + state.creditMinutes);
}

void checkTimeAndCarrier(Door& door, int16_t& keySlot) {
  DoorState& state = door.state;
  state.pageLineCount = 0;
  // Any earlier key is wiped here, so callers must take keys afterwards.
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
