#pragma once
#include <cstdint>

namespace door {

// The attributes the last color sequence put in force, as sent (not as shown).
struct ColorState {
  int16_t foreground = 0;
  int16_t background = 0;
  int16_t bright = 0;
};

} // namespace door
