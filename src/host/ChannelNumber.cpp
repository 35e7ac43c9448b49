#include "host/ChannelNumber.h"

#include <string>

#include "pc/DosError.h"
#include "pc/FailureNumber.h"

namespace door {

namespace {

constexpr int32_t kInt16Min = -32768;
constexpr int32_t kInt16Max = 32767;
// More significant digits than this cannot give a 16-bit number.
constexpr std::size_t kMaxMagnitudeDigits = 6;

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The number's text taken apart; digits only, as written.
struct NumberText {
  bool negative = false;
  std::string_view whole;
  std::string_view fraction;
};

std::string_view takeDigits(std::string_view& rest) {
  std::size_t count = 0;
  while (count < rest.size() && isDigit(rest[count]))
    ++count;
  std::string_view digits = rest.substr(0, count);
  rest.remove_prefix(count);
  return digits;
}

NumberText splitNumber(std::string_view tail) {
  NumberText number;
  std::string_view rest = tail;
  while (!rest.empty() && isBlank(rest.front()))
    rest.remove_prefix(1);
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    number.negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  number.whole = takeDigits(rest);
  if (!rest.empty() && rest.front() == '.') {
    rest.remove_prefix(1);
    number.fraction = takeDigits(rest);
  }
  return number;
}

[[noreturn]] void overflow(std::string_view tail) {
  throw pc::DosError(pc::kOverflow, "channel number out of range: " + std::string(tail));
}

// The magnitude of the whole part; leading zeros do not count towards its length.
int32_t wholeMagnitude(std::string_view digits, std::string_view tail) {
  while (!digits.empty() && digits.front() == '0')
    digits.remove_prefix(1);
  if (digits.size() > kMaxMagnitudeDigits)
    overflow(tail);
  int32_t magnitude = 0;
  for (const char digit : digits)
    magnitude = magnitude * 10 + (digit - '0');
  return magnitude;
}

// Whether the fraction takes the magnitude up to the next integer: above a half always,
// exactly a half only when that makes it even.
bool roundsUp(std::string_view fraction, int32_t magnitude) {
  if (fraction.empty() || fraction.front() < '5')
    return false;
  if (fraction.front() > '5')
    return true;
  if (fraction.substr(1).find_first_not_of('0') != std::string_view::npos)
    return true;
  return magnitude % 2 == 1;
}

} // namespace

int16_t readChannelNumber(std::string_view tail) {
  const NumberText number = splitNumber(tail);
  int32_t magnitude = wholeMagnitude(number.whole, tail);
  if (roundsUp(number.fraction, magnitude))
    ++magnitude;
  const int32_t value = number.negative ? -magnitude : magnitude;
  if (value < kInt16Min || value > kInt16Max)
    overflow(tail);
  return static_cast<int16_t>(value);
}

} // namespace door
