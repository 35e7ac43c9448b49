#include "term/ColorCodes.h"

#include "comm/Port.h"
#include "pc/DosError.h"
#include "pc/FailureNumber.h"
#include "term/ColorTable.h"
#include "term/DecimalDigits.h"
#include "term/ScreenWrites.h"

namespace door {

namespace {

constexpr int16_t kNoColorOutput = 0;
constexpr int16_t kRawColorCodes = 3;
constexpr int16_t kResetIndex = 0;
constexpr int16_t kHighestRawIndex = 70;
constexpr int16_t kFirstBrightIndex = 36; // colorIndex 36 is bright foreground 0

// A code character below "0" has no row. The chat screen uses "-" in fades that run
// "-", "0", "U" (dark, plain, bright white): dark gray (bright black) reads as the dark
// end of that fade on an ANSI terminal. The background stays as it is, as for the
// bright colors above the table.
constexpr int16_t kFadeBright = 1;
constexpr int16_t kFadeForeground = 0;

ColorTableRow targetFor(const ColorState& current, int16_t colorIndex) {
  if (colorIndex < kResetIndex)
    return {kFadeBright, kFadeForeground, current.background};
  if (colorIndex <= kColorTableRows)
    return colorTableRow(colorIndex);
  return {1, static_cast<int16_t>(colorIndex - kFirstBrightIndex), current.background};
}

void sendRawCode(Door& door, int16_t colorIndex) {
  if (colorIndex < kResetIndex || colorIndex > kHighestRawIndex || door.state.localMode)
    return;
  const char code[] = {kColorCodeByte, static_cast<char>(colorIndex)};
  sendToPort(door, std::string_view(code, 2));
}

// Unlike the other sequences, the reset goes out as text does: carrier check, console first.
void sendReset(Door& door) {
  writePlainText(door, door.state.escText + "[0m");
  door.colorState = {.foreground = 7, .background = 0, .bright = 0};
}

// SGR (ECMA-48 8.3.117) with only the attributes that change, in the order intensity,
// background, foreground. SGR 0 resets the terminal, so it also resets what is stored.
std::string sgrFor(ColorState& stored, const ColorTableRow& target) {
  std::string parameters;
  if (target.bright != stored.bright) {
    if (target.bright == 1) {
      parameters += "1;";
    } else {
      parameters += "0;";
      stored.foreground = 7;
      stored.background = 0;
    }
    stored.bright = target.bright;
  }
  if (target.background != stored.background) {
    parameters += '4';
    parameters += decimalDigits(target.background);
    parameters += ';';
    stored.background = target.background;
  }
  if (target.foreground != stored.foreground) {
    parameters += '3';
    parameters += decimalDigits(target.foreground);
    stored.foreground = target.foreground;
  }
  if (!parameters.empty() && parameters.back() == ';')
    parameters.pop_back();
  return parameters;
}

void sendAnsiColor(Door& door, int16_t colorIndex) {
  if (colorIndex == kResetIndex) {
    sendReset(door);
    return;
  }
  const std::string parameters = sgrFor(door.colorState, targetFor(door.colorState, colorIndex));
  if (parameters.empty())
    return;
  std::string sequence = door.state.escText;
  sequence += '[';
  sequence += parameters;
  sequence += 'm';
  writeColorSequence(door, sequence);
}

} // namespace

int16_t colorIndexOf(uint8_t codeCharacter) {
  int16_t index = static_cast<int16_t>(codeCharacter - 48);
  if (index > 9)
    index = static_cast<int16_t>(index - 7);
  return index;
}

void changeColor(Door& door, int16_t colorIndex) {
  switch (door.state.graphicsMode) {
  case kNoColorOutput:
    return;
  case kRawColorCodes:
    sendRawCode(door, colorIndex);
    return;
  default:
    sendAnsiColor(door, colorIndex);
    return;
  }
}

std::string colorCodeFor(int16_t value) {
  if (value > 200)
    throw pc::DosError(pc::kIllegalFunctionCall, "color number above 200");
  if (value > 9)
    return std::string{kColorCodeByte, static_cast<char>(value + 55)};
  std::string code(1, kColorCodeByte);
  code += decimalDigits(value);
  return code;
}

} // namespace door
