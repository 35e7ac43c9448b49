/*
 * Splits each text at its color bytes: plain runs go to writeSegment, codes through colorIndexOf
 * to changeColor, in text order. Cursor moves, screen clears and erasing are built as texts for
 * writeText, so they pass its carrier check. visibleLength scans for the same codes but sends
 * nothing.
 */
#include "term/OutputPath.h"

#include <string>

#include "comm/Port.h"
#include "term/ColorCodes.h"
#include "term/DecimalDigits.h"
#include "term/ScreenWrites.h"

namespace door {

namespace {

constexpr char kBackspace = 8;
constexpr char kNoColumn = 5;

// Puts back the sign that decimalDigits drops.
std::string signedDecimal(int16_t value) {
  return value < 0 ? "-" + decimalDigits(value) : decimalDigits(value);
}

} // namespace

void writeText(Door& door, std::string_view text) {
  checkCarrier(door);
  if (!door.state.online)
    return;
  std::string_view rest = text;
  for (;;) {
    // "a", byte 3, "Ub" sends "a", changes to color 30 (85 - 48 - 7), then sends "b".
    const auto code = rest.find(kColorCodeByte);
    if (code == std::string_view::npos) {
      writeSegment(door, rest);
      return;
    }
    writeSegment(door, rest.substr(0, code));
    if (code + 1 < rest.size()) {
      changeColor(door, colorIndexOf(static_cast<uint8_t>(rest[code + 1])));
      rest.remove_prefix(code + 2);
    } else {
      // A color byte at the very end has no code character and is dropped; the next pass ends the
      // loop.
      rest = {};
    }
  }
}

void writeLocalOnly(Door& door, std::string_view bytes) {
  checkCarrier(door);
  if (door.state.online)
    door.pc.dos.write(door.state.localConsole, bytes);
}

void moveCursor(Door& door, int16_t row, int16_t column) {
  writeText(door,
            door.state.escText + "[" + signedDecimal(row) + ";" + signedDecimal(column) + "H");
}

void clearScreen(Door& door) {
  changeColor(door, 0);
  writeText(door, door.state.userColorText + door.state.escText + "[2J");
}

void eraseBack(Door& door, int16_t count) {
  static constexpr char kEraseOne[] = {kBackspace, ' ', kBackspace};
  for (int16_t i = 0; i < count; ++i)
    writeText(door, std::string_view(kEraseOne, 3));
}

int16_t visibleLength(const Door& door, std::string_view text) {
  enum class Scan { Plain, InEscape, AfterCode };
  const std::string& esc = door.state.escText;
  Scan scan = Scan::Plain;
  int16_t count = 0;
  for (const char byte : text) {
    switch (scan) {
    case Scan::Plain:
      // An empty string's esc[0] is a zero byte, which would otherwise start a sequence.
      if (!esc.empty() && byte == esc[0]) {
        scan = Scan::InEscape;
      } else if (byte == kColorCodeByte) {
        scan = Scan::AfterCode;
      } else if (byte != kNoColumn) {
        count = static_cast<int16_t>(count + 1);
      }
      break;
    case Scan::InEscape:
      if (byte == 'm')
        scan = Scan::Plain;
      break;
    case Scan::AfterCode:
      scan = Scan::Plain;
      break;
    }
  }
  return count;
}

} // namespace door
