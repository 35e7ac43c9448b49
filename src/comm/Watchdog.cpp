#include "comm/Watchdog.h"

#include "host/TimeAccounting.h"

namespace door {

// Stand-ins until the watchdog lands.
void waitWithWatchdog(Door &door, int16_t &keySlot) { checkTimeAndCarrier(door, keySlot); }
void delaySeconds(Door &, int16_t) {}
void checkPauseKeys(Door &) {}

} // namespace door
