/*
 * Blanks a pane, whole or by halves, by overwriting its rows with blankText, then sets the pane's
 * position and the terminal's cursor to the first blanked row.
 */
#include "chat/PaneBlanking.h"

#include "term/OutputPath.h"

namespace door {

namespace {

void blankRows(Door& door, ChatPane& pane, int16_t firstRow, int16_t lastRow) {
  for (int16_t row = firstRow; row <= lastRow; ++row) {
    moveCursor(door, row, pane.firstColumn);
    // The operator's 39 spaces from column 1 stop short of the divider in column 40; the caller's
    // 40 fill columns 41 to 80.
    writeText(door, pane.blankText);
  }
}

void placeCursor(Door& door, ChatPane& pane, int16_t row) {
  pane.row = row;
  pane.column = pane.firstColumn;
  moveCursor(door, pane.row, pane.column);
}

} // namespace

void clearPane(Door& door, ChatPane& pane) {
  pane.lowerHalfPending = true;
  blankRows(door, pane, kPaneTopRow, kPaneBottomRow);
  placeCursor(door, pane, kPaneTopRow);
}

void clearUpperHalf(Door& door, ChatPane& pane) {
  pane.lowerHalfPending = true;
  blankRows(door, pane, kPaneTopRow, kLowerHalfRow - 1);
  placeCursor(door, pane, kPaneTopRow);
}

void clearLowerHalf(Door& door, ChatPane& pane) {
  blankRows(door, pane, kLowerHalfRow, kPaneBottomRow);
  placeCursor(door, pane, kLowerHalfRow);
}

} // namespace door
