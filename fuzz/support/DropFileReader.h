#pragma once
// One body for the drop-file reader targets: any bytes as a drop file, and the reader either
// gives a call or refuses with DropFileError; a call it gives has a name the door can show.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/dropfile/DropFile.h"

namespace fuzz {

inline void checkDropFileReader(lnx::DropFileCall (*read)(std::string_view), const uint8_t* data,
                                std::size_t size) {
  try {
    const lnx::DropFileCall call =
        read(std::string_view(reinterpret_cast<const char*>(data), size));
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
}

} // namespace fuzz
