/*
 * Checks for a pending signal before each read of the wrapped keyboard.
 */
#include "linux/StopKeyboard.h"

#include "linux/Signals.h"

namespace lnx {

std::string StopKeyboard::readKey() {
  if (pendingSignal() != 0)
    return "\x1b";
  return keyboard_.readKey();
}

} // namespace lnx
