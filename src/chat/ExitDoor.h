#pragma once
#include "state/Door.h"

namespace door {

// The single way out once start-up has begun: writes GM_DT10.TMP, shows the closing
// line (not on behalf of a trap), releases an opened line and ends with status 0.
[[noreturn]] void exitDoor(Door& door);
// The way out when a trap itself failed: releases an opened line and ends with status 0.
[[noreturn]] void endWithoutTrap(Door& door);

} // namespace door
