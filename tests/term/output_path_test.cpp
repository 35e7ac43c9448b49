/*
 * Checks what the output routines put on a local console in graphics mode 0, and how many columns
 * a text is counted to take. Each group of cases clears the console first, because its record
 * keeps growing from one call to the next.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/SimDoor.h"
#include "term/OutputPath.h"

namespace {

// A door past start-up on the local console, in graphics mode 0.
struct OutputPathTest : ::testing::Test {
  OutputPathTest() {
    door.state.localConsole = sim.machine.dos.open("CONS:", pc::OpenMode::Output);
    door.state.localMode = true;
    door.state.crText = "\r";
    door.state.lfText = "\n";
    door.state.escText = "\x1b";
  }
  std::string console() { return sim.machine.console.bytes(); }

  // Must come before door, which is a reference into it.
  support::SimDoor sim;
  door::Door& door = sim.door;
};

TEST_F(OutputPathTest, WriteTextCutsColorCodesOut) {
  // A code is the marker and whatever character follows, even a second marker, so "\x03\x03A"
  // shows "A". A marker at the very end disappears alone.
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"\x03"
       "1Hi",
       "Hi"},
      {"ab\x03", "ab"},
      {"ab\x03"
       "U",
       "ab"},
      {"\x03\x03"
       "A",
       "A"},
      {"a\x03"
       "1b\x03"
       "2c",
       "abc"},
  };
  for (const auto& c : cases) {
    sim.machine.console.clear();
    door::writeText(door, c.text);
    EXPECT_EQ(console(), c.shown) << c.text;
  }
}

TEST_F(OutputPathTest, ScreenOperationsSendTheirSequences) {
  door::moveCursor(door, 5, 41);
  EXPECT_EQ(console(), "\x1b[5;41H");
  sim.machine.console.clear();
  // Coordinates are sent as given, without being limited to the screen.
  door::moveCursor(door, -1, 0);
  EXPECT_EQ(console(), "\x1b[-1;0H");
  sim.machine.console.clear();
  door::clearScreen(door);
  EXPECT_EQ(console(), "\x1b[2J");
  sim.machine.console.clear();
  // Zero and negative counts send nothing; each column erased takes backspace, space, backspace.
  door::eraseBack(door, 0);
  door::eraseBack(door, -2);
  EXPECT_EQ(console(), "");
  door::eraseBack(door, 3);
  EXPECT_EQ(console(), "\b \b\b \b\b \b");
}

TEST_F(OutputPathTest, VisibleLengthCountsScreenColumns) {
  // In "a\x1bxmb" everything from the escape through the "m" is skipped, leaving 2. Without an "m"
  // the rest of the text counts nothing, while CR, LF and backspace count one each.
  const struct {
    std::string text;
    int16_t columns;
  } cases[] = {
      {"", 0},
      {"\x03"
       "AHello",
       5},
      {"\x1b[1;36mHi", 2},
      {"\x1b[2JHi", 0}, // only an "m" ends an escape sequence
      {"Hi\x05", 2},
      {"Hi\x03", 2},
      {"a\x1bxmb", 2},
      {"\r\n\b", 3},
  };
  for (const auto& c : cases)
    EXPECT_EQ(door::visibleLength(door, c.text), c.columns) << c.text;
}

TEST_F(OutputPathTest, VisibleLengthKnowsNoEscapeBeforeStartUpSetsIt) {
  // With no escape text to match, all six characters count, the escape included.
  door.state.escText.clear();
  EXPECT_EQ(door::visibleLength(door, "\x1b[1mHi"), 6);
}

} // namespace
