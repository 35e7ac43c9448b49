#pragma once
#include <cstdint>
#include <string_view>

#include "state/Door.h"
#include "term/ColorCodes.h"

namespace door {

// Writes a text to the local console and the caller's line, color codes translated;
// nothing at all once the call is no longer online.
void writeText(Door& door, std::string_view text);
// Bytes without color codes to the local console only; nothing once no longer online.
void writeLocalOnly(Door& door, std::string_view bytes);
void moveCursor(Door& door, int16_t row, int16_t column);
void clearScreen(Door& door);
void eraseBack(Door& door, int16_t count);
// Screen columns a text takes: color codes, "m"-ended ESC sequences and byte 5 take none.
int16_t visibleLength(const Door& door, std::string_view text);

} // namespace door
