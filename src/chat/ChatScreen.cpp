#include "chat/ChatScreen.h"

#include "term/OutputPath.h"

namespace door {

// Stand-in until the split screen lands.
void drawChatScreen(Door &door) { moveCursor(door, 2, 1); }

} // namespace door
