#include "chat/WordWrap.h"

#include <string>
#include <string_view>

#include "chat/PaneBlanking.h"
#include "term/OutputPath.h"

namespace door {

namespace {

constexpr char kBell = 7;
constexpr char kBackspace = 8;
constexpr char kTab = 9;
constexpr char kLineFeed = 10;
constexpr char kCarriageReturn = 13;
constexpr char kEscape = 27;

// The controls a terminal acts on instead of drawing a cell.
bool actsOnTheCursor(char byte) {
  return byte == kBell || byte == kBackspace || byte == kTab || byte == kLineFeed ||
         byte == kCarriageReturn || byte == kEscape;
}

// Mended: the word went out again as it stood, raw controls and all. Echoed one at a time
// they did no harm, as the door moves the cursor before every echo; written together they
// joined into escape sequences or took the cursor off the row, and backspaces with nothing
// of the word left of them stepped out of the pane, over the divider and into the other
// one. Now only the drawing bytes, the color codes and the backspaces over what this
// writes go out again.
std::string redrawnWord(std::string_view word) {
  std::string redrawn;
  int drawn = 0;
  for (size_t i = 0; i < word.size(); ++i) {
    const char byte = word[i];
    if (byte == kColorCodeByte) {
      redrawn += word.substr(i, 2);
      ++i;
    } else if (byte == kBackspace) {
      if (drawn > 0) {
        redrawn += byte;
        --drawn;
      }
    } else if (!actsOnTheCursor(byte)) {
      redrawn += byte;
      ++drawn;
    }
  }
  return redrawn;
}

std::string_view trimSpaces(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos)
    return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

void removeWordFromRow(Door& door, ChatPane& pane) {
  const int16_t width = wordColumns(pane.wordBuffer);
  pane.column = static_cast<int16_t>(pane.wrapColumn - width);
  moveCursor(door, pane.row, pane.column);
  for (int16_t i = 0; i < width; ++i)
    writeText(door, " ");
}

void enterNextRow(Door& door, ChatPane& pane) {
  pane.row = static_cast<int16_t>(pane.row + 1);
  if (pane.lowerHalfPending && pane.row == kLowerHalfRow) {
    clearLowerHalf(door, pane);
    pane.lowerHalfPending = false;
  }
  if (pane.row == kPastPaneRow)
    clearUpperHalf(door, pane);
}

} // namespace

int16_t wordColumns(std::string_view word) {
  int16_t columns = 0;
  for (size_t i = 0; i < word.size(); ++i) {
    if (word[i] == kColorCodeByte)
      ++i;
    else
      columns = static_cast<int16_t>(columns + 1);
  }
  return columns;
}

void wrapWord(Door& door, ChatPane& pane) {
  if (!pane.wordBuffer.empty())
    removeWordFromRow(door, pane);
  enterNextRow(door, pane);
  pane.column = pane.firstColumn;
  moveCursor(door, pane.row, pane.column);
  // The color codes stand behind the characters they colored, so the word's colors
  // come out shifted by one character on the new row.
  writeText(door, redrawnWord(trimSpaces(pane.wordBuffer)));
  pane.column = static_cast<int16_t>(pane.firstColumn + wordColumns(pane.wordBuffer));
  moveCursor(door, pane.row, pane.column);
  pane.wordBuffer.clear();
}

} // namespace door
