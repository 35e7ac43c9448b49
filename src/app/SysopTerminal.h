#pragma once
#include "app/settings/MachineSettings.h"

namespace lnx {

// True when one of the settings' lines runs on the terminal `terminalFd` is (the same
// character device): a BBS that hands the caller over on stdio gives the door a pty that
// is also its controlling terminal, and that terminal is the caller's, never the sysop's.
bool lineOnTerminal(const MachineSettings& settings, int terminalFd);

// Whether the settings draw the sysop's console on a terminal: "console tty" named, or
// no console named and no line on stdio (the caller's stdio is no sysop's terminal).
bool wantsTerminalConsole(const MachineSettings& settings);

} // namespace lnx
