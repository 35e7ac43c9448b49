#pragma once
#include "state/Door.h"

namespace door {

// Reads the twelve items of GM_DT10.cfg into door.chatConfig.
void readChatConfig(Door& door);

} // namespace door
