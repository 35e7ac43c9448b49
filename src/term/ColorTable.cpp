#include "term/ColorTable.h"

#include <cassert>
#include <cstddef>

namespace door {

namespace {

// Codes "1".."9", then "A".."Z": {bright, foreground, background}.
constexpr ColorTable kColorTable = {{
    {1, 6, 0}, // "1"
    {1, 3, 0}, // "2"
    {0, 5, 0}, // "3"
    {1, 7, 4}, // "4"
    {1, 2, 0}, // "5"
    {1, 1, 0}, // "6"
    {1, 4, 0}, // "7"
    {0, 3, 0}, // "8"
    {0, 6, 0}, // "9"
    {0, 2, 0}, // "A"
    {1, 5, 0}, // "B"
    {1, 7, 1}, // "C"
    {1, 3, 1}, // "D"
    {1, 6, 1}, // "E"
    {0, 7, 1}, // "F"
    {1, 4, 2}, // "G"
    {1, 1, 3}, // "H"
    {1, 4, 3}, // "I"
    {1, 3, 4}, // "J"
    {1, 6, 4}, // "K"
    {0, 7, 4}, // "L"
    {1, 7, 5}, // "M"
    {0, 0, 6}, // "N"
    {0, 0, 7}, // "O"
    {0, 1, 7}, // "P"
    {0, 4, 7}, // "Q"
    {1, 7, 7}, // "R"
    {1, 1, 7}, // "S"
    {1, 4, 7}, // "T"
    {1, 7, 0}, // "U"
    {0, 0, 1}, // "V"
    {0, 0, 4}, // "W"
    {0, 0, 5}, // "X"
    {1, 7, 2}, // "Y"
    {1, 7, 6}, // "Z"
}};

} // namespace

const ColorTable& colorTable() { return kColorTable; }

const ColorTableRow& colorTableRow(int16_t colorIndex) {
  assert(colorIndex >= 1 && colorIndex <= kColorTableRows);
  return kColorTable[static_cast<std::size_t>(colorIndex - 1)];
}

} // namespace door
