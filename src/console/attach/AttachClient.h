// `gm_dt10 attach PATH`: the sysop's end of the attachable console. The sysop's own
// terminal goes into raw mode (restored on every way out, as the door's own console
// does), shows the door's screen as the door draws it, and sends the sysop's keys to the
// door as the terminal typed them: the door decodes them with the same key decoder as a
// local keyboard, so ESC ends the chat. Ctrl-] detaches and leaves the chat running; a
// window resize asks for a redraw at the new size.
#pragma once
#include <string>

namespace lnx {

inline constexpr const char* kDetachKeyName = "Ctrl-]";

// Returns the exit status: 0 after the door ended the chat or the sysop detached, 1 when
// the console could not be reached or refused the sysop. What the sysop is told at the end
// goes to standard error, or into lastWord when one is given (the live list shows it).
int runAttachClient(const std::string& path, std::string* lastWord = nullptr);

} // namespace lnx
