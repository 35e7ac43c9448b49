#pragma once
#include "state/ChatPane.h"
#include "state/Door.h"

namespace door {

// The row is full: takes the unfinished word off its end and writes it again at the
// start of the next row, blanking a half of the pane when the next row enters it.
void wrapWord(Door& door, ChatPane& pane);

} // namespace door
