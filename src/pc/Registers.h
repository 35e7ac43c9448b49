#pragma once
#include <cstdint>
#include <string_view>

namespace pc {

// The registers a software interrupt takes and returns. Calls that point at a buffer
// (ES:BX) carry its bytes in `buffer`, since the door's data does not live in emulated
// memory.
struct Registers {
  uint16_t ax = 0;
  uint16_t bx = 0;
  uint16_t cx = 0;
  uint16_t dx = 0;
  uint16_t ds = 0;
  uint16_t es = 0;
  std::string_view buffer;

  uint8_t ah() const { return static_cast<uint8_t>(ax >> 8); }
  uint8_t al() const { return static_cast<uint8_t>(ax & 0xFF); }
  void setAh(uint8_t value) { ax = static_cast<uint16_t>(value << 8 | (ax & 0x00FF)); }
  void setAl(uint8_t value) { ax = static_cast<uint16_t>((ax & 0xFF00) | value); }
};

} // namespace pc
