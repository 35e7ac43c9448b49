/*
 * Checks the path of a color code from its character through the index and the table row to the
 * escape sequence sent and the color state kept. The fixture's tests read a local console; those
 * on a call also look at the caller's line, where the order of the two outputs and the raw codes
 * of graphics mode 3 show. State carries over from one code to the next, so an expected sequence
 * holds only after the codes before it. The last tests cover the way back from index to code, and
 * the digits.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "pc/DosError.h"
#include "sim/SimMachine.h"
#include "support/OnlineCall.h"
#include "term/ColorCodes.h"
#include "term/ColorTable.h"
#include "term/DecimalDigits.h"
#include "term/OutputPath.h"

namespace {

constexpr int16_t kAnsi = 1;

// A door past start-up on the local console.
struct ColorCodesTest : ::testing::Test {
  ColorCodesTest() {
    door.state.localConsole = machine.dos.open("CONS:", pc::OpenMode::Output);
    door.state.localMode = true;
    // Sequences start with this text, so it must be set before a code is applied.
    door.state.escText = "\x1b";
    door.state.graphicsMode = kAnsi;
  }
  // What one code character sends to the console.
  std::string apply(char codeCharacter) {
    // Clearing first leaves just this code's bytes in the result. The color state is not cleared,
    // so an empty string means the color was already in force.
    machine.console.clear();
    door::changeColor(door, door::colorIndexOf(static_cast<uint8_t>(codeCharacter)));
    return machine.console.bytes();
  }
  // Brings the state to bright 0, foreground 7, background 0, the start the expected sequences
  // build on.
  void reset() { apply('0'); }
  void expectState(int16_t bright, int16_t foreground, int16_t background) {
    EXPECT_EQ(door.colorState.bright, bright);
    EXPECT_EQ(door.colorState.foreground, foreground);
    EXPECT_EQ(door.colorState.background, background);
  }

  // Declared before door, which is built from its pc member and so must be constructed later and
  // destroyed earlier.
  sim::SimMachine machine;
  door::Door door{machine.pc};
};

// The 35 rows as the door's description gives them, code by code: bright, foreground,
// background.
TEST(ColorTable, HoldsTheThirtyFiveRowsInCodeOrder) {
  const struct {
    char code;
    int16_t bright, foreground, background;
  } kRows[] = {
      {'1', 1, 6, 0}, {'2', 1, 3, 0}, {'3', 0, 5, 0}, {'4', 1, 7, 4}, {'5', 1, 2, 0},
      {'6', 1, 1, 0}, {'7', 1, 4, 0}, {'8', 0, 3, 0}, {'9', 0, 6, 0}, {'A', 0, 2, 0},
      {'B', 1, 5, 0}, {'C', 1, 7, 1}, {'D', 1, 3, 1}, {'E', 1, 6, 1}, {'F', 0, 7, 1},
      {'G', 1, 4, 2}, {'H', 1, 1, 3}, {'I', 1, 4, 3}, {'J', 1, 3, 4}, {'K', 1, 6, 4},
      {'L', 0, 7, 4}, {'M', 1, 7, 5}, {'N', 0, 0, 6}, {'O', 0, 0, 7}, {'P', 0, 1, 7},
      {'Q', 0, 4, 7}, {'R', 1, 7, 7}, {'S', 1, 1, 7}, {'T', 1, 4, 7}, {'U', 1, 7, 0},
      {'V', 0, 0, 1}, {'W', 0, 0, 4}, {'X', 0, 0, 5}, {'Y', 1, 7, 2}, {'Z', 1, 7, 6},
  };
  // An assertion that stops the test, since a table of another size would make the row lookups
  // below meaningless.
  ASSERT_EQ(door::colorTable().size(), std::size(kRows));
  for (const auto& expected : kRows) {
    SCOPED_TRACE(expected.code);
    const door::ColorTableRow& row =
        door::colorTableRow(door::colorIndexOf(static_cast<uint8_t>(expected.code)));
    EXPECT_EQ((std::array{row.bright, row.foreground, row.background}),
              (std::array{expected.bright, expected.foreground, expected.background}));
  }
}

TEST_F(ColorCodesTest, SequencesAppliedOneAfterAnotherFromAReset) {
  // Only what changes is sent. From '1' (1, 6, 0) to 'U' (1, 7, 0) just the foreground goes out.
  // Dropping bright takes a 0, which also resets the colors, so 'L' after '4' must send background
  // 44 again but not foreground 7. Characters above '9' count from 55: ':' is 58 and gives index
  // 3, so the '3' after it sends nothing, and '@' does the same for '9'.
  const struct {
    char code;
    std::string sent;
  } steps[] = {
      {'1', "\x1b[1;36m"}, {'U', "\x1b[37m"},   {'8', "\x1b[0;33m"}, {'4', "\x1b[1;44;37m"},
      {'L', "\x1b[0;44m"}, {'L', ""},           {'0', "\x1b[0m"},    {'0', "\x1b[0m"},
      {'b', "\x1b[1m"},    {'c', "\x1b[38m"},   {'0', "\x1b[0m"},    {'U', "\x1b[1m"},
      {'4', "\x1b[44m"},   {':', "\x1b[0;35m"}, {'3', ""},           {'@', "\x1b[36m"},
      {'9', ""},
  };
  reset();
  expectState(0, 7, 0);
  for (const auto& step : steps)
    EXPECT_EQ(apply(step.code), step.sent) << "code " << step.code;
}

TEST_F(ColorCodesTest, FadeCodeIsDarkGrayOnTheBackgroundInForce) {
  reset();
  EXPECT_EQ(apply('-'), "\x1b[1;30m");
  expectState(1, 0, 0);
  // Leaves foreground 7 on background 4, so the next fade has to send bright and 30 again while
  // the background stays.
  EXPECT_EQ(apply('L'), "\x1b[0;44m");
  EXPECT_EQ(apply('-'), "\x1b[1;30m");
  expectState(1, 0, 4);
  // Every code character below "0" is the same fade color.
  EXPECT_EQ(apply('\0'), "");
  EXPECT_EQ(apply('/'), "");
}

// Every pair of code characters, from a reset: no ";" before "m", never an empty SGR,
// and what is stored is what the table (or the bright rule) asks for.
TEST_F(ColorCodesTest, NoSequenceEndsInSemicolonOrIsEmpty) {
  // All 65536 pairs, because what the second code sends depends on the state the first one left.
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      reset();
      for (const int code : {first, second}) {
        const std::string sent = apply(static_cast<char>(code));
        // Terminals read a missing parameter as 0, so either form would reset the colors unasked.
        ASSERT_EQ(sent.find(";m"), std::string::npos) << first << " " << second;
        ASSERT_NE(sent, "\x1b[m") << first << " " << second;
      }
      const int16_t index = door::colorIndexOf(static_cast<uint8_t>(second));
      // Only these indexes have a table row; for the others just the form of the sequence is
      // checked.
      if (index >= 1 && index <= 35) {
        const door::ColorTableRow& row = door::colorTableRow(index);
        ASSERT_EQ(door.colorState.bright, row.bright);
        ASSERT_EQ(door.colorState.foreground, row.foreground);
        ASSERT_EQ(door.colorState.background, row.background);
      }
    }
  }
}

TEST_F(ColorCodesTest, GraphicsModeZeroDropsCodesAndKeepsTheState) {
  door.state.graphicsMode = 0;
  // The literals are split because a hex escape takes in every hex digit after it: "\x031" would
  // be one character.
  door::writeText(door, "\x03"
                        "1Hi\x03"
                        "0!\x03"
                        "c");
  EXPECT_EQ(machine.console.bytes(), "Hi!");
  // No reset has run in this test, so these are the values of a new door, not the 0, 7, 0 that a
  // reset leaves.
  expectState(0, 0, 0);
}

TEST_F(ColorCodesTest, GraphicsModeThreeShowsNoCodeLocallyAndKeepsTheState) {
  door.state.graphicsMode = 3;
  door::writeText(door, "\x03"
                        "AHi\x03"
                        "0!");
  EXPECT_EQ(machine.console.bytes(), "Hi!");
  expectState(0, 0, 0);
}

// In graphics mode 3 the caller gets the raw code for indexes 0 to 70 only; the local
// console gets nothing.
TEST(ColorCodesOnACall, GraphicsModeThreeSendsRawCodesUpToSeventy) {
  support::OnlineCall call;
  call.door.state.graphicsMode = 3;
  // 70 and 71 lie on either side of the limit.
  for (const int16_t index : {0, 10, 69, 70, 71, 200}) {
    SCOPED_TRACE(index);
    // Empties the record, so the comparison below sees this index alone.
    call.caller.takeSent();
    door::changeColor(call.door, index);
    // The second byte is the index itself, not its code character: 10 goes out as byte 10, not as
    // "A". The brace form keeps the zero byte of index 0.
    const std::string raw{'\x03', static_cast<char>(index)};
    EXPECT_EQ(call.caller.takeSent(), index <= 70 ? raw : std::string());
  }
  EXPECT_EQ(call.line.machine.console.bytes(), "");
}

// A color sequence reaches the caller before the sysop sees it; text and the reset reach
// the sysop first. Each console write is shown with what the line held at that moment, so
// a line that blocks (CTS low) cannot hide the order.
TEST(ColorCodesOnACall, ColorsReachTheLineBeforeTheConsoleAndTheResetAfter) {
  support::OnlineCall call;
  call.door.state.graphicsMode = kAnsi;
  struct ConsoleWrite {
    std::string bytes;
    std::string lineHeld;
  };
  std::vector<ConsoleWrite> writes;
  // Runs at each console write and notes what the line holds by then; looking only at the end
  // could not show which came first.
  call.line.machine.console.setObserver([&](std::string_view bytes) {
    writes.push_back({std::string(bytes), call.caller.sent()});
  });
  call.caller.setCts(false);
  call.caller.raiseCtsAfterPolls(3);
  door::writeText(call.door, "a\x03"
                             "1b\x03"
                             "0c");
  // For "a" the line is still empty, so the console came first. For the color sequence the line
  // already holds it, so the line came first.
  const std::vector<ConsoleWrite> expected = {
      {"a", ""},
      {"\x1b[1;36m", "a\x1b[1;36m"},
      {"b", "a\x1b[1;36m"},
      {"\x1b[0m", "a\x1b[1;36mb"},
      {"c", "a\x1b[1;36mb\x1b[0m"},
  };
  ASSERT_EQ(writes.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(writes[i].bytes, expected[i].bytes);
    EXPECT_EQ(writes[i].lineHeld, expected[i].lineHeld);
  }
  EXPECT_EQ(call.caller.sent(), "a\x1b[1;36mb\x1b[0mc");
}

TEST_F(ColorCodesTest, ResetGoesOutEveryTimeThroughTheOutputPath) {
  // Unlike a repeated color, the second reset is sent although the state is already 0, 7, 0.
  door::writeText(door, "a\x03"
                        "0b\x03"
                        "0c");
  EXPECT_EQ(machine.console.bytes(), "a\x1b[0mb\x1b[0mc");
  expectState(0, 7, 0);
}

TEST(ColorCodeFor, DecodesBackToItsValue) {
  for (int16_t value = 0; value <= 200; ++value) {
    const std::string code = door::colorCodeFor(value);
    ASSERT_EQ(code.size(), 2u) << value;
    EXPECT_EQ(code[0], '\x03');
    // The cast matters from value 73 on, whose code character is 128 and would be negative as a
    // signed char.
    EXPECT_EQ(door::colorIndexOf(static_cast<uint8_t>(code[1])), value);
  }
  EXPECT_EQ(door::colorCodeFor(0), "\x03"
                                   "0");
  EXPECT_EQ(door::colorCodeFor(9), "\x03"
                                   "9");
  EXPECT_EQ(door::colorCodeFor(10), "\x03"
                                    "A");
  EXPECT_EQ(door::colorCodeFor(36), "\x03"
                                    "[");
  EXPECT_EQ(door::colorCodeFor(200), "\x03\xff");
}

TEST(ColorCodeFor, AboveTwoHundredFailsWithIllegalFunctionCall) {
  try {
    // 200 uses character 255, the last that fits a byte; 201 would need 256.
    door::colorCodeFor(201);
    FAIL() << "no failure";
  } catch (const pc::DosError& failure) {
    EXPECT_EQ(failure.number(), 5);
  }
}

TEST(DecimalDigits, HaveNoSignSpaceOrLeadingZeros) {
  EXPECT_EQ(door::decimalDigits(0), "0");
  EXPECT_EQ(door::decimalDigits(44), "44");
  EXPECT_EQ(door::decimalDigits(-12), "12");
  // The positive value does not fit 16 bits, so the sign has to be dropped in a wider type or in
  // the text.
  EXPECT_EQ(door::decimalDigits(-32768), "32768");
}

} // namespace
