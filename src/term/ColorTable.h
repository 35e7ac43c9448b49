#pragma once
#include <array>
#include <cstdint>

namespace door {

// One row of the color table: the attributes a color code selects, as ANSI numbers
// (0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white).
struct ColorTableRow {
  int16_t bright = 0; // 1 = high intensity
  int16_t foreground = 0;
  int16_t background = 0;
};

// Rows for colorIndex 1..35; there is no row 0 (0 is the reset).
constexpr int16_t kColorTableRows = 35;
using ColorTable = std::array<ColorTableRow, kColorTableRows>;

// The door's constant color table.
const ColorTable& colorTable();
// The row for colorIndex 1..35.
const ColorTableRow& colorTableRow(int16_t colorIndex);
// Start-up's "load the color table" step. The table is constant data, in force from the
// program's start, so there is nothing to do at run time.
inline void loadColorTable() {}

} // namespace door
