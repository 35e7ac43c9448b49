#pragma once
#include "state/ChatPane.h"
#include "state/Door.h"

namespace door {

constexpr int16_t kLowerHalfRow = 13;
constexpr int16_t kPastPaneRow = 24; // a pane's row only for a moment, before clearUpperHalf

// Blanking touches only the pane's own columns, in whatever color is in force.
// Rows 2 to 23; the lower half is blanked again when writing next reaches it.
void clearPane(Door& door, ChatPane& pane);
// Rows 2 to 12; writing goes on at row 2 and the old lower half is blanked later.
void clearUpperHalf(Door& door, ChatPane& pane);
// Rows 13 to 23; lowerHalfPending is left to the caller.
void clearLowerHalf(Door& door, ChatPane& pane);

} // namespace door
