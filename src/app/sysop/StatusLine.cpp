/*
 * Builds the status line from the call's fields, joined by a CP437 bar, and derives the line's
 * kind from the port settings; both functions keep no state.
 */
#include "app/sysop/StatusLine.h"

namespace lnx {
namespace {

constexpr const char* kSeparator = " \xB3 "; // CP437 vertical bar

} // namespace

std::string statusLineText(const CallInfo& call, const std::string& lineKind) {
  if (!call.known)
    return {};
  std::string text = " node " + std::to_string(call.channel);
  text += kSeparator + (call.callerName.empty() ? std::string("(no name)") : call.callerName);
  text += kSeparator + std::to_string(call.minutesLeft) + " min left";
  text += kSeparator + lineKind;
  if (!call.localMode && !call.online)
    text += std::string(kSeparator) + "carrier lost";
  return text;
}

std::string lineKindOf(const MachineSettings& settings, int portNumber, bool localMode) {
  if (localMode)
    return "local";
  const auto port = settings.comPorts.find(portNumber);
  if (port == settings.comPorts.end())
    return "COM" + std::to_string(portNumber);
  const std::string& line = port->second.line;
  // A line set as "telnet:2323" gives "telnet"; with none of the three characters in it, the whole
  // text is the kind.
  return line.substr(0, line.find_first_of("-:,"));
}

} // namespace lnx
