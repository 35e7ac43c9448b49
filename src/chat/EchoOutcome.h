#pragma once

namespace door {

// What a pane did with one input: PassOver tells the chat loop to skip the keyboard
// in this pass; EscPressed (operator only) ends the chat.
enum class EchoOutcome { Done, PassOver, EscPressed };

} // namespace door
