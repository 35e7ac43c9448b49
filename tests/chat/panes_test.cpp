#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "chat/ChatScreen.h"
#include "chat/PaneEcho.h"
#include "sim/SimMachine.h"
#include "support/ChatScenario.h"
#include "term/OutputPath.h"

namespace {

using door::EchoOutcome;

std::string blankRowBytes(int row, int column, size_t width) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H" +
         std::string(width, ' ');
}

// The operator's pane in a whole door: keys in, the screen when they have run out.
struct OperatorCase {
  const char* name;
  std::vector<std::string> keys;
  std::vector<std::string> rows; // columns 1 to 39 of rows 2, 3, ...
  int16_t row;
  int16_t column;
  std::string wordBuffer;
};

std::vector<std::string> keysOf(const std::string& text) {
  std::vector<std::string> keys;
  for (const char c : text)
    keys.emplace_back(1, c);
  return keys;
}

const std::string kThreeWords = "aaaaaaaaa aaaaaaaaa aaaaaaaaa ";

const OperatorCase kOperatorCases[] = {
    // The buffer was emptied at the 37th letter: only the last two move.
    {"ThirtyNineLetters",
     keysOf("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLM"),
     {"abcdefghijklmnopqrstuvwxyzABCDEFGHIJK", "LM"},
     3,
     3,
     ""},
    {"SpaceInTheLastColumn",
     keysOf(kThreeWords + "bbbbbbbb c"),
     {kThreeWords + "bbbbbbbb", "c"},
     3,
     2,
     "c"},
    {"WordCarriedToTheNextRow",
     keysOf(kThreeWords + "bbbbbbbbb"),
     {"aaaaaaaaa aaaaaaaaa aaaaaaaaa", "bbbbbbbbb"},
     3,
     10,
     ""},
    {"BackspaceAtTheFirstColumn", keysOf("\bab"), {"ab"}, 2, 3, "\bab"},
    {"BackspaceInsideAWord", keysOf("abc\bd"), {"abd"}, 2, 4, "abc\bd"},
    // The erased letter and the backspace count as two columns: the wrap blanks the
    // last "x" too, and the word goes on two columns right of what it shows.
    {"BackspaceInAWordThatWraps",
     keysOf(std::string(34, 'x') + " abc\bde"),
     {std::string(33, 'x'), "abde"},
     3,
     7,
     ""},
    {"CarriageReturn", keysOf("hi\rthere"), {"hi", "there"}, 3, 6, "there"},
    // 0 and the scan code are echoed together but take one column: the next key
    // covers the scan code, and the 0 shows as a blank.
    {"ExtendedKey", {std::string("\0H", 2), "a"}, {" a"}, 2, 3, std::string("\0Ha", 3)},
    // "~" blanks the pane and is not echoed; the word buffer keeps what it held.
    {"TildeClearsThePane", keysOf("hello\rworld~x"), {"x", ""}, 2, 2, "worldx"},
};

void PrintTo(const OperatorCase& c, std::ostream* os) { *os << c.name; }

class OperatorPane : public ::testing::TestWithParam<OperatorCase> {};

TEST_P(OperatorPane, Echo) {
  const OperatorCase& c = GetParam();
  scenario::ChatScenario chat;
  for (const std::string& key : c.keys)
    chat.sim.machine.keyboard.pushKey(key);
  ASSERT_EQ(chat.run(), 0);
  for (size_t i = 0; i < c.rows.size(); ++i)
    EXPECT_EQ(chat.localScreen().text(static_cast<int>(i) + 2, 1, 39), c.rows[i])
        << "row " << i + 2;
  const door::ChatPane& pane = chat.sim.door.operatorPane;
  EXPECT_EQ(pane.row, c.row);
  EXPECT_EQ(pane.column, c.column);
  EXPECT_EQ(pane.wordBuffer, c.wordBuffer + "\x1b")
      << "the ESC that ended the chat lands there too";
  EXPECT_EQ(chat.localScreen().text(2, 41), "") << "the caller's pane stays blank";
}

INSTANTIATE_TEST_SUITE_P(Cases, OperatorPane, ::testing::ValuesIn(kOperatorCases),
                         [](const auto& info) { return std::string(info.param.name); });

std::string rowKeys(int firstRow, int lastRow) {
  std::string keys;
  for (int row = firstRow; row <= lastRow; ++row)
    keys += "L" + std::to_string(row) + "\r";
  return keys;
}

// Rows 2 to 23 written, then a carriage return on row 23: the upper half is blanked and
// writing starts again at row 2; coming down to row 13 again blanks the old lower half.
TEST(PaneHalves, CarriageReturnOnTheLastRowStartsAgainAtTheTop) {
  scenario::ChatScenario chat;
  chat.type(rowKeys(2, 23) + "new");
  ASSERT_EQ(chat.run(), 0);
  const scenario::VtScreen& screen = chat.localScreen();
  EXPECT_EQ(screen.text(2, 1, 39), "new");
  for (int row = 3; row <= 12; ++row)
    EXPECT_EQ(screen.text(row, 1, 39), "") << row;
  for (int row = 13; row <= 23; ++row)
    EXPECT_EQ(screen.text(row, 1, 39), "L" + std::to_string(row)) << row;
  EXPECT_EQ(screen.text(24, 1, 6), "[·GM·]");

  scenario::ChatScenario again;
  again.type(rowKeys(2, 23) + rowKeys(2, 12) + "down");
  ASSERT_EQ(again.run(), 0);
  for (int row = 2; row <= 12; ++row)
    EXPECT_EQ(again.localScreen().text(row, 1, 39), "L" + std::to_string(row)) << row;
  EXPECT_EQ(again.localScreen().text(13, 1, 39), "down");
  for (int row = 14; row <= 23; ++row)
    EXPECT_EQ(again.localScreen().text(row, 1, 39), "") << row;
}

// A word wrapped on the last pane row goes the same way: the upper half is blanked and
// the word lands on row 2, never on the banner row.
TEST(PaneHalves, WordWrappedOnTheLastRowLandsOnRowTwo) {
  scenario::ChatScenario chat;
  chat.type(rowKeys(2, 22) + kThreeWords + "bbbbbbbbb");
  ASSERT_EQ(chat.run(), 0);
  const scenario::VtScreen& screen = chat.localScreen();
  EXPECT_EQ(screen.text(2, 1, 39), "bbbbbbbbb");
  for (int row = 3; row <= 12; ++row)
    EXPECT_EQ(screen.text(row, 1, 39), "") << row;
  EXPECT_EQ(screen.text(23, 1, 39), "aaaaaaaaa aaaaaaaaa aaaaaaaaa");
  EXPECT_EQ(screen.text(24, 1, 6), "[·GM·]");
  EXPECT_EQ(chat.sim.door.operatorPane.row, 2);
}

// One door past start-up with its chat screen drawn, fed key by key.
struct PaneDoor : ::testing::Test {
  PaneDoor() {
    door.state.localConsole = machine.dos.open("CONS:", pc::OpenMode::Output);
    door.state.localMode = true;
    door.state.escText = "\x1b";
    door.state.graphicsMode = 1;
    door::ChatConfig& config = door.chatConfig;
    config = {"9", "U", "5", "U", "B", "N", "1", "2", "3", "4", "5", "6"};
    door.mainConfig.sysopName = scenario::padded("Jane");
    door.user.userName = scenario::padded("Carol");
    door::clearScreen(door);
    door::drawChatScreen(door);
  }
  std::vector<EchoOutcome> caller(const std::string& bytes) {
    std::vector<EchoOutcome> outcomes;
    for (const char c : bytes)
      outcomes.push_back(door::handleCallerByte(door, static_cast<uint8_t>(c)));
    return outcomes;
  }
  std::vector<EchoOutcome> operatorKeys(const std::string& keys) {
    std::vector<EchoOutcome> outcomes;
    for (const char c : keys)
      outcomes.push_back(door::handleOperatorKey(door, std::string(1, c)));
    return outcomes;
  }
  const scenario::VtScreen& screen() {
    rendered = std::make_unique<scenario::VtScreen>();
    rendered->feed(machine.console.bytes());
    return *rendered;
  }

  sim::SimMachine machine;
  door::Door door{machine.pc};
  std::unique_ptr<scenario::VtScreen> rendered;
};

TEST_F(PaneDoor, BackspaceAtTheFirstColumnOnlyMovesTheCursor) {
  machine.console.clear();
  EXPECT_EQ(door::handleOperatorKey(door, "\b"), EchoOutcome::PassOver);
  EXPECT_EQ(machine.console.bytes(), "\x1b[2;1H");
  EXPECT_EQ(door.operatorPane.wordBuffer, "\b");
  machine.console.clear();
  EXPECT_EQ(door::handleCallerByte(door, 8), EchoOutcome::PassOver);
  EXPECT_EQ(machine.console.bytes(), "\x1b[2;41H");
}

TEST_F(PaneDoor, FirstArrivalAtRowThirteenBlanksTheEmptyLowerHalfOnce) {
  operatorKeys(std::string(10, '\r'));
  machine.console.clear();
  operatorKeys("\r");
  // The carriage return itself is echoed too.
  std::string expected = "\x1b[12;1H\r\x1b[13;1H";
  for (int row = 13; row <= 23; ++row)
    expected += blankRowBytes(row, 1, 39);
  expected += "\x1b[13;1H";
  EXPECT_EQ(machine.console.bytes(), expected);
  EXPECT_FALSE(door.operatorPane.lowerHalfPending);
  machine.console.clear();
  operatorKeys("\r");
  EXPECT_EQ(machine.console.bytes(), "\x1b[13;1H\r\x1b[14;1H");
}

TEST_F(PaneDoor, CallerBlanksFortyColumnsAndNeverTheDivider) {
  caller(std::string(11, '\r'));
  const std::string bytes = machine.console.bytes();
  EXPECT_NE(bytes.find(blankRowBytes(23, 41, 40)), std::string::npos);
  EXPECT_EQ(screen().text(23, 40, 40), "│");
}

TEST_F(PaneDoor, LineFeedAfterTheCallersCarriageReturnTakesAColumn) {
  const auto outcomes = caller("hi\r\nyo");
  for (const EchoOutcome outcome : outcomes)
    EXPECT_EQ(outcome, EchoOutcome::Done);
  EXPECT_EQ(screen().text(2, 41), "hi");
  EXPECT_EQ(screen().text(3, 41), " yo");
  EXPECT_EQ(door.callerPane.row, 3);
  EXPECT_EQ(door.callerPane.column, 44);
}

TEST_F(PaneDoor, TildeBlanksOnlyItsOwnPane) {
  operatorKeys("left");
  const auto outcomes = caller("right~");
  EXPECT_EQ(outcomes.back(), EchoOutcome::PassOver);
  EXPECT_EQ(outcomes.front(), EchoOutcome::Done);
  EXPECT_EQ(screen().text(2, 1, 39), "left");
  EXPECT_EQ(screen().text(2, 41), "");
  EXPECT_EQ(door.callerPane.wordBuffer, "right");
  EXPECT_EQ(door.callerPane.column, 41);

  caller("back");
  operatorKeys("~");
  EXPECT_EQ(screen().text(2, 1, 39), "");
  EXPECT_EQ(screen().text(2, 41), "back");
}

TEST_F(PaneDoor, CallersEscIsAnOrdinaryCharacter) {
  EXPECT_EQ(door::handleCallerByte(door, 27), EchoOutcome::Done);
  EXPECT_EQ(door.callerPane.column, 42);
  EXPECT_EQ(door::handleOperatorKey(door, "\x1b"), EchoOutcome::EscPressed);
  EXPECT_EQ(door.operatorPane.column, 1);
}

TEST_F(PaneDoor, CycleColorsRunCBAB) {
  door.chatConfig.colorCycling = true;
  caller("ab c");
  operatorKeys("ab c");
  // Caller: C "6" bright red, B "5" bright green, A "4" bright white on blue. Operator:
  // C "3" magenta, B "2" bright yellow, A "1" bright cyan. The space takes no color.
  EXPECT_EQ(screen().foregrounds(2, 41, 44), "RGGW");
  EXPECT_EQ(screen().backgrounds(2, 41, 44), "kkkb");
  EXPECT_EQ(screen().foregrounds(2, 1, 4), "mYYC");
  EXPECT_EQ(door.callerPane.cycleStep, 4);
  EXPECT_EQ(door.callerPane.wordBuffer, "c\x03"
                                        "4");
}

// Each code stands behind the letter it colored, so on the new row every letter takes
// the color of the one before it, and the first the color in force.
TEST_F(PaneDoor, WrappedWordShowsItsColorsShiftedByOne) {
  door.chatConfig.colorCycling = true;
  operatorKeys(kThreeWords + "bbbbbbbbb");
  // 27 letters came before: the b's run B, C, B, A, B, C, B, A, B.
  EXPECT_EQ(screen().text(3, 1, 39), "bbbbbbbbb");
  EXPECT_EQ(screen().foregrounds(3, 1, 9), "YYmYCYmYC");
  EXPECT_EQ(screen().text(2, 1, 39), "aaaaaaaaa aaaaaaaaa aaaaaaaaa");
}

} // namespace
