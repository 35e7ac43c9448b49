#pragma once
#include <memory>

#include "comm/AccessMethod.h"
#include "comm/UartDriver.h"

namespace door {

// The caller's line: the built-in driver's state and the access method in use. Both are
// made when the port opens (also for the local console, whose polls still reach the
// method the host chose); until then there is neither.
struct CommState {
  std::unique_ptr<UartDriver> uart;
  std::unique_ptr<AccessMethod> method;
};

} // namespace door
