#pragma once
#include <memory>

namespace door {

class AccessMethod;
class UartDriver;

// The caller's line: the built-in driver's state and the access method in use. Both are
// made when the port opens (also for the local console, whose polls still reach the
// method the host chose); until then there is neither. Both types belong to comm/, which
// also defines how they are made and ended.
struct CommState {
  CommState();
  ~CommState();
  CommState(const CommState&) = delete;
  CommState& operator=(const CommState&) = delete;

  std::unique_ptr<UartDriver> uart;
  std::unique_ptr<AccessMethod> method;
};

} // namespace door
