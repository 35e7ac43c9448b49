#pragma once
#include <cstdint>
#include <string_view>

namespace door {

// The number at the start of the command tail, as the nearest 16-bit integer: leading
// blanks (spaces, tabs) skipped, an optional sign, digits and an optional decimal fraction;
// no number reads as 0. Halves go to the even neighbour (2.5 -> 2, 3.5 -> 4). The number
// ends at the first byte that cannot continue it: an exponent letter, a blank between
// digits or a second point end it there ("1E3" reads as 1, "1 2" as 1).
// Throws pc::DosError 6 (overflow) when the nearest integer lies outside -32768..32767.
int16_t readChannelNumber(std::string_view tail);

} // namespace door
