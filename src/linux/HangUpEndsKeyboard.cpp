#include "linux/HangUpEndsKeyboard.h"

namespace lnx {

std::string HangUpEndsKeyboard::readKey() {
  std::string key = keyboard_.readKey();
  // Asked only when no key came: the carrier test is a system call on some lines.
  if (key.empty() && !carrier_()) {
    return "\x1b";
  }
  return key;
}

} // namespace lnx
