/*
 * Marks the call offline first, then blocks while DTR is held low.
 */
#include "supervision/HangUp.h"

#include "comm/Port.h"
#include "supervision/DosClock.h"

namespace door {

void hangUp(Door& door, int16_t dtrLowSeconds) {
  door.state.online = false;
  setDtr(door, 0);
  delaySeconds(door, dtrLowSeconds);
  setDtr(door, 1);
}

} // namespace door
