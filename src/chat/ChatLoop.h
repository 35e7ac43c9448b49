#pragma once
#include "state/Door.h"

namespace door {

// Polls the caller's line and the local keyboard in turn until the operator's ESC.
void chatLoop(Door& door);

} // namespace door
