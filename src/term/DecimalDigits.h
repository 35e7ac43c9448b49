#pragma once
#include <cstdint>
#include <string>

namespace door {

// The decimal digits of the magnitude: no sign, no leading space or zeros.
std::string decimalDigits(int16_t value);

} // namespace door
