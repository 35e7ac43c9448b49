#pragma once
#include "state/Door.h"

namespace door {

// Turns the command tail and the host's files into the door-wide state.
void doorStartup(Door& door);

} // namespace door
