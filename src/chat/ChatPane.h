#pragma once
#include <cstdint>
#include <string>

namespace door {

// One half of the split screen with a cursor of its own.
struct ChatPane {
  int16_t row = 2;
  int16_t column;
  int16_t firstColumn;
  int16_t wrapColumn;
  std::string blankText;
  bool lowerHalfPending = true;
  std::string wordBuffer;
  int16_t cycleStep = 1;
};

inline ChatPane makeOperatorPane() { return ChatPane{2, 1, 1, 40, std::string(39, ' ')}; }
inline ChatPane makeCallerPane() { return ChatPane{2, 41, 41, 79, std::string(40, ' ')}; }

}  // namespace door
