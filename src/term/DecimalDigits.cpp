/*
 * Peels digits off from the low end, then reverses them.
 */
#include "term/DecimalDigits.h"

#include <algorithm>

namespace door {

std::string decimalDigits(int16_t value) {
  // Widened first, because 32768 does not fit an int16_t.
  int32_t magnitude = value < 0 ? -static_cast<int32_t>(value) : value;
  std::string digits;
  do {
    digits += static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  std::reverse(digits.begin(), digits.end());
  return digits;
}

} // namespace door
