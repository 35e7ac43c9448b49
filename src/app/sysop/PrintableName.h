// A caller's name as the sysop's side writes it outside the door's screen (the
// transcript, the log, standard error, the page command's argument): the caller chose
// it, so a control byte in it must not cut an argument or act on a terminal.
#pragma once
#include <string>
#include <string_view>

namespace lnx {

// The name with each control byte (0x00-0x1F, 0x7F) as "?"; still CP437, every other
// byte kept.
std::string printableName(std::string_view cp437Name);

} // namespace lnx
