// Any bytes as a drop file: the reader either gives a call or refuses with DropFileError,
// and a call it gives has a name the door can show.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "linux/DropFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  try {
    const lnx::DropFileCall call =
        lnx::readDorInfo(std::string_view(reinterpret_cast<const char*>(data), size));
    if (call.userName.empty()) {
      __builtin_trap();
    }
    for (char c : call.userName) {
      if (static_cast<unsigned char>(c) < 0x20) {
        __builtin_trap();
      }
    }
  } catch (const lnx::DropFileError&) {
  }
  return 0;
}
