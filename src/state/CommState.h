#pragma once
#include <memory>

namespace door {

class AccessMethod;
class UartDriver;

// Owns an object of comm/, which alone knows its type: comm/ makes it and hands over how
// it ends, so the run's state needs no header from above.
template <typename T> using CommOwned = std::unique_ptr<T, void (*)(T*)>;

// The caller's line: the built-in driver's state and the access method in use. Both are
// made when the port opens (also for the local console, whose polls still reach the
// method the host chose); until then there is neither.
struct CommState {
  CommOwned<UartDriver> uart{nullptr, nullptr};
  CommOwned<AccessMethod> method{nullptr, nullptr};
};

} // namespace door
