// The keys the desk's page may type on a door, as the attached console's terminal would
// send them: printable characters that code page 437 has (in UTF-8: the door's key decoder
// makes them CP437), Enter, Backspace and ESC. Nothing else reaches the door: no control
// byte, so no escape sequence and no detaching.
#pragma once
#include <string>
#include <string_view>

namespace lnx::desk {

// A message from the page: "t" and text typed, or "k" and a key's name ("Enter",
// "Backspace", "Escape"). The bytes for the door, empty when nothing is let through.
std::string pageKeysToDoor(std::string_view message);

} // namespace lnx::desk
