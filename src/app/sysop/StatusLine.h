// The sysop's status line, on row 26 of a terminal that has one: channel, caller, the
// caller's minutes left, the kind of line and a lost carrier. CP437 bytes, like the
// screen it is drawn under.
#pragma once
#include <string>

#include "app/sysop/CallInfo.h"
#include "app/settings/MachineSettings.h"

namespace lnx {

// Empty until the door has read the call's records.
std::string statusLineText(const CallInfo& call, const std::string& lineKind);

// The kind of the line a port is attached to ("telnet", "serial", "stdio", ...), or
// "local" for a call without one.
std::string lineKindOf(const MachineSettings& settings, int portNumber, bool localMode);

} // namespace lnx
