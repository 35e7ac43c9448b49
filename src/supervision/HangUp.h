#pragma once
#include <cstdint>

#include "state/Door.h"

namespace door {

// Ends the call: offline, DTR dropped for whole seconds of the DOS clock (the modem
// hangs up), then raised again so the line is ready for the host's next caller.
void hangUp(Door& door, int16_t dtrLowSeconds);

} // namespace door
