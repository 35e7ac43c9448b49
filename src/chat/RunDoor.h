#pragma once
#include "chat/RunOutcome.h"
#include "state/Door.h"

namespace door {

// The program: sets everything up in its fixed order, runs the chat and ends through
// exitDoor. It never returns normally: the end of the program is pc::ProgramEnd.
void runDoor(Door& door);

} // namespace door
