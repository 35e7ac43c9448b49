#pragma once
#include <cstdint>
#include <string>

#include "state/Door.h"

namespace door {

// A color code in a text: this byte, then the code character.
constexpr char kColorCodeByte = 3;

// The colorIndex a color code character stands for.
int16_t colorIndexOf(uint8_t codeCharacter);
// Sends what the caller's graphics mode makes of a color code.
void changeColor(Door& door, int16_t colorIndex);
// The color code text (byte 3 and a code character) for a color number 0..200.
std::string colorCodeFor(int16_t value);

} // namespace door
