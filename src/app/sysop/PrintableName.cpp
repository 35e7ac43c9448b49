/*
 * Copies the name and overwrites control bytes in place, so its length in bytes stays the same.
 */
#include "app/sysop/PrintableName.h"

namespace lnx {

std::string printableName(std::string_view cp437Name) {
  std::string name(cp437Name);
  for (char& byte : name) {
    const auto code = static_cast<unsigned char>(byte);
    if (code < 0x20 || code == 0x7F)
      byte = '?';
  }
  return name;
}

} // namespace lnx
