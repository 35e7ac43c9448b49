#include "chat/PaneEcho.h"

#include <string>
#include <string_view>

#include "chat/PaneBlanking.h"
#include "chat/WordWrap.h"
#include "term/OutputPath.h"

namespace door {

namespace {

constexpr std::string_view kClearKey = "~";
constexpr std::string_view kSpace = " ";
constexpr std::string_view kCarriageReturn = "\r";
constexpr std::string_view kBackspace = "\b";
constexpr std::string_view kEsc = "\x1b";
// A word longer than this is not carried to the next row: it is broken where the row ends.
constexpr int16_t kLongestWrappedWord = 36;

// The cycle's colors for one pane, as code characters.
struct CycleColors {
  const std::string& a;
  const std::string& b;
  const std::string& c;
};

enum class Side { Operator, Caller };

// The cycle runs C, B, A, B.
const std::string& cycleColor(const CycleColors& colors, int16_t step) {
  switch (step) {
  case 1:
    return colors.c;
  case 3:
    return colors.a;
  default:
    return colors.b;
  }
}

int16_t nextCycleStep(int16_t step) { return step >= 4 ? 1 : static_cast<int16_t>(step + 1); }

void collectIntoWord(ChatPane& pane, std::string_view c) {
  pane.wordBuffer += c;
  if (wordColumns(pane.wordBuffer) > kLongestWrappedWord || c == kSpace || c == kCarriageReturn)
    pane.wordBuffer.clear();
}

// Erases the character left of the pane's cursor, never past the row's start.
void rubOut(Door& door, ChatPane& pane) {
  if (pane.column == pane.firstColumn)
    return;
  pane.column = static_cast<int16_t>(pane.column - 1);
  moveCursor(door, pane.row, pane.column);
  writeText(door, " ");
}

void writeCycleColor(Door& door, ChatPane& pane, const CycleColors& colors) {
  const std::string colorCode = std::string(1, kColorCodeByte) + cycleColor(colors, pane.cycleStep);
  writeText(door, colorCode);
  pane.wordBuffer += colorCode;
  pane.cycleStep = nextCycleStep(pane.cycleStep);
}

// Mended: a key of two bytes (0 and the scan code) takes one column but draws two cells on
// a PC screen, so in the row's last column the scan code landed on the divider. There only
// its first byte is written now.
std::string_view fittedToRow(const ChatPane& pane, std::string_view c) {
  const auto room = static_cast<size_t>(pane.wrapColumn - pane.column);
  return c.size() > room ? c.substr(0, room) : c;
}

void advanceCursor(Door& door, ChatPane& pane, std::string_view c) {
  if (c == kCarriageReturn) {
    pane.row = static_cast<int16_t>(pane.row + 1);
    pane.column = pane.firstColumn;
    moveCursor(door, pane.row, pane.column);
    pane.wordBuffer.clear();
  } else {
    pane.column = static_cast<int16_t>(pane.column + 1);
  }
}

void blankWhereWritingEnters(Door& door, ChatPane& pane) {
  if (pane.row == kPastPaneRow)
    clearUpperHalf(door, pane);
  if (pane.lowerHalfPending && pane.row == kLowerHalfRow) {
    clearLowerHalf(door, pane);
    pane.lowerHalfPending = false;
  }
}

// The echo of one input on its own pane. Every cursor move and every write is its own
// call: both parties share each terminal's one cursor.
EchoOutcome echoOnPane(Door& door, ChatPane& pane, const CycleColors& colors, Side side,
                       std::string_view c) {
  if (c == kClearKey) {
    clearPane(door, pane);
    return EchoOutcome::PassOver;
  }
  collectIntoWord(pane, c);
  moveCursor(door, pane.row, pane.column);
  if (c == kBackspace) {
    rubOut(door, pane);
    return EchoOutcome::PassOver;
  }
  if (door.chatConfig.colorCycling && c != kSpace && c != kCarriageReturn)
    writeCycleColor(door, pane, colors);
  if (side == Side::Operator && c == kEsc) {
    // Mended: the raw ESC went to the caller too, right before the closing line's new
    // line, and a VT terminal read it with the line's "D" as ESC D (index), so the caller
    // saw "uPlExTaLk...". A lone ESC shows the caller nothing, so only the local
    // console gets it now.
    writeLocalOnly(door, c);
    return EchoOutcome::EscPressed;
  }
  writeText(door, fittedToRow(pane, c));
  advanceCursor(door, pane, c);
  if (pane.column == pane.wrapColumn)
    wrapWord(door, pane);
  blankWhereWritingEnters(door, pane);
  return EchoOutcome::Done;
}

} // namespace

EchoOutcome handleCallerByte(Door& door, uint8_t byte) {
  const ChatConfig& config = door.chatConfig;
  const char c = static_cast<char>(byte);
  return echoOnPane(door, door.callerPane,
                    {config.callerCycleA, config.callerCycleB, config.callerCycleC}, Side::Caller,
                    std::string_view(&c, 1));
}

EchoOutcome handleOperatorKey(Door& door, const std::string& key) {
  const ChatConfig& config = door.chatConfig;
  return echoOnPane(door, door.operatorPane,
                    {config.operatorCycleA, config.operatorCycleB, config.operatorCycleC},
                    Side::Operator, key);
}

} // namespace door
