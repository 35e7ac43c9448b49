#include "term/ColorCodes.h"

#include "pc/DosError.h"
#include "pc/FailureNumber.h"

namespace door {

int16_t colorIndexOf(uint8_t codeCharacter) {
  int16_t index = static_cast<int16_t>(codeCharacter - 48);
  if (index > 9)
    index = static_cast<int16_t>(index - 7);
  return index;
}

// Stand-in until the color layer lands: no color output.
void changeColor(Door &, int16_t) {}

std::string colorCodeFor(int16_t value) {
  if (value > 200)
    throw pc::DosError(pc::kIllegalFunctionCall, "color number above 200");
  if (value > 9)
    return std::string{'\3', static_cast<char>(value + 55)};
  return "\3" + decimalDigits(value);
}

std::string decimalDigits(int16_t value) {
  int32_t magnitude = value < 0 ? -static_cast<int32_t>(value) : value;
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  return digits;
}

} // namespace door
