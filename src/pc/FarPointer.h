#pragma once
#include <cstdint>

namespace pc {

// A real-mode address: segment and offset, as an interrupt vector holds it.
struct FarPointer {
  uint16_t segment = 0;
  uint16_t offset = 0;

  friend bool operator==(const FarPointer&, const FarPointer&) = default;
};

} // namespace pc
