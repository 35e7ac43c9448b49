#include "chat/WordWrap.h"

#include <string>
#include <string_view>

#include "chat/PaneBlanking.h"
#include "term/OutputPath.h"

namespace door {

namespace {

std::string_view trimSpaces(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos)
    return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

void removeWordFromRow(Door& door, ChatPane& pane) {
  const int16_t width = visibleLength(door, pane.wordBuffer);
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

void wrapWord(Door& door, ChatPane& pane) {
  if (!pane.wordBuffer.empty())
    removeWordFromRow(door, pane);
  enterNextRow(door, pane);
  pane.column = pane.firstColumn;
  moveCursor(door, pane.row, pane.column);
  // The color codes stand behind the characters they colored, so the word's colors
  // come out shifted by one character on the new row.
  writeText(door, trimSpaces(pane.wordBuffer));
  pane.column = static_cast<int16_t>(pane.firstColumn + visibleLength(door, pane.wordBuffer));
  moveCursor(door, pane.row, pane.column);
  pane.wordBuffer.clear();
}

} // namespace door
