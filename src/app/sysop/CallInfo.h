// What the sysop's side shows of the call (the status line, the transcript, the page),
// read from the door by the entry point: the Linux side never looks into the door.
#pragma once
#include <functional>
#include <string>

namespace lnx {

struct CallInfo {
  bool known = false; // start-up has read the node's and the caller's records
  int channel = 0;
  std::string callerName; // CP437, blanks trimmed
  int minutesLeft = 0;
  bool localMode = false;
  bool online = false;
  int portNumber = 0;
  bool operator==(const CallInfo&) const = default;
};

using CallInfoSource = std::function<CallInfo()>;
// Sets what is known now into the call it is given (its strings keep their room).
using CallInfoReader = std::function<void(CallInfo& call)>;

} // namespace lnx
