#pragma once
#include <cstdint>
#include <string>

namespace door {

// The panes' rows; the name row is above them, the banner below.
constexpr int16_t kPaneTopRow = 2;
constexpr int16_t kPaneBottomRow = 23;

// One half of the split screen with a cursor of its own.
struct ChatPane {
  int16_t row = 2;
  int16_t column = 1;
  int16_t firstColumn = 1;
  int16_t wrapColumn = 40;
  std::string blankText;
  bool lowerHalfPending = true;
  std::string wordBuffer;
  int16_t cycleStep = 1;
};

inline ChatPane makePane(int16_t firstColumn, int16_t wrapColumn, int16_t blankWidth) {
  ChatPane pane;
  pane.column = firstColumn;
  pane.firstColumn = firstColumn;
  pane.wrapColumn = wrapColumn;
  pane.blankText = std::string(static_cast<size_t>(blankWidth), ' ');
  return pane;
}

// The operator types in columns 1 to 39, the caller in 41 to 78 (79 and 80 are
// blanked with the caller's pane but never typed into).
inline ChatPane makeOperatorPane() { return makePane(1, 40, 39); }
inline ChatPane makeCallerPane() { return makePane(41, 79, 40); }

} // namespace door
