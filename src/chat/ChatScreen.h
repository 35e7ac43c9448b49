#pragma once
#include "state/Door.h"

namespace door {

// Draws the name line, the divider, the banner line and the clear hint.
void drawChatScreen(Door& door);

} // namespace door
