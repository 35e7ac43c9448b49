/*
 * Feeds text and escape sequences to a ConsoleScreen and compares what it then holds: characters,
 * cursor, color attributes and bell count. Rows and columns count from 1, and the cursor is the
 * place where the next character will land. Tests that loop over a table build a new screen for
 * each entry, so no entry depends on another. expectPicture compares every row, so a stray
 * character anywhere fails the test, except a trailing space, which trimming hides.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "console/screen/ConsoleScreen.h"

namespace {

using lnx::ConsoleScreen;

// On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so erase empties the whole
// string.
std::string trimmedRow(const ConsoleScreen& screen, int row) {
  std::string text = screen.rowText(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Rows not listed must be blank.
void expectPicture(const ConsoleScreen& screen, const std::map<int, std::string>& rows,
                   const std::string& label) {
  for (int row = 1; row <= ConsoleScreen::kRows; ++row) {
    auto it = rows.find(row);
    EXPECT_EQ(trimmedRow(screen, row), it == rows.end() ? "" : it->second)
        << label << ", row " << row;
  }
}

struct PictureCase {
  std::string label;
  std::string input;
  std::map<int, std::string> rows;
  int cursorRow;
  int cursorColumn;
};

std::string spaces(int n) { return std::string(static_cast<size_t>(n), ' '); }

std::string letters(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) {
    text += static_cast<char>('a' + i % 26);
  }
  return text;
}

TEST(ConsoleScreen, Pictures) {
  // In the first case Hello leaves the cursor in column 6, four steps left make it 2, and the a
  // replaces the e, which leaves column 3. In the line feed case on row 25, A stands in column 1
  // when all rows move up: A ends in row 24, Top is gone and the cursor stays at row 25, column 2.
  const PictureCase cases[] = {
      {"cursor left and overwrite", "Hello\x1b[4Da", {{1, "Hallo"}}, 1, 3},
      {"cursor position", "\x1b[5;41HX", {{5, spaces(40) + "X"}}, 5, 42},
      {"HVP and zero parameters", "ab\x1b[0;0fq", {{1, "qb"}}, 1, 2},
      {"cursor moves stop at the edges",
       "\x1b[3;3H\x1b[9A\x1b[9D\x1b[2B\x1b[2CX",
       {{3, "  X"}},
       3,
       4},
      {"huge parameters are clamped",
       "\x1b[99999999999999999999;99999999999999999999H",
       {},
       25,
       80},
      {"huge count", "\x1b[25;80H\x1b[4294967296A\x1b[4294967296D", {}, 1, 1},
      {"2J clears and homes", "junk\x1b[3;3Hmore\x1b[2J", {}, 1, 1},
      {"J from the cursor", "abc\r\ndef\x1b[1;2H\x1b[J", {{1, "a"}}, 1, 2},
      {"J up to the cursor", "abc\r\ndef\x1b[2;2H\x1b[1J", {{1, ""}, {2, "  f"}}, 2, 2},
      {"K to the end", "abcdef\x1b[3D\x1b[K", {{1, "abc"}}, 1, 4},
      {"1K to the cursor", "abcdef\x1b[3D\x1b[1K", {{1, "    ef"}}, 1, 4},
      {"2K whole line", "abcdef\r\nxy\x1b[1;3H\x1b[2K", {{2, "xy"}}, 1, 3},
      {"save and restore", "\x1b[3;5H\x1b[s\x1b[10;10H\x1b[uZ", {{3, "    Z"}}, 3, 6},
      {"backspace, no wrap", "ab\bc\r\n\b\bx", {{1, "ac"}, {2, "x"}}, 2, 2},
      {"tab stops", "a\tb\x1b[1;78H\tc", {{1, "a       b" + spaces(70) + "c"}}, 2, 1},
      {"line feed keeps the column", "a\nb", {{1, "a"}, {2, " b"}}, 2, 3},
      {"carriage return", "abc\rX", {{1, "Xbc"}}, 1, 2},
      {"control bytes are glyphs",
       std::string("\x01\x02\x0e\x00\x7f", 5),
       {{1, std::string("\x01\x02\x0e\x00\x7f", 5)}},
       1,
       6},
      // The caller's name tag: 47 columns from (1, 41) run on into row 2.
      {"wrap past column 80",
       "\x1b[1;41H" + letters(47),
       {{1, spaces(40) + letters(40)}, {2, letters(47).substr(40)}},
       2,
       8},
      {"wrap on row 24 stops in row 25",
       "\x1b[1;1HTop\x1b[24;1H" + letters(80),
       {{1, "Top"}, {24, letters(80)}},
       25,
       1},
      {"line feed on row 25 scrolls", "Top\x1b[25;1HA\n", {{24, "A"}}, 25, 2},
      {"writing column 80 of row 25 scrolls",
       "Top\r\nSecond\x1b[25;80HZ",
       {{1, "Second"}, {24, spaces(79) + "Z"}},
       25,
       1},
  };
  for (const PictureCase& c : cases) {
    ConsoleScreen screen;
    screen.write(c.input);
    expectPicture(screen, c.rows, c.label);
    EXPECT_EQ(screen.cursorRow(), c.cursorRow) << c.label;
    EXPECT_EQ(screen.cursorColumn(), c.cursorColumn) << c.label;
  }
}

TEST(ConsoleScreen, BellIsCountedNotDrawn) {
  ConsoleScreen screen;
  // Split because a hex escape takes every hex digit that follows: written as one literal, the
  // bell and the b would become the single byte 0x7B.
  screen.write("a\x07"
               "b\x07");
  expectPicture(screen, {{1, "ab"}}, "bell");
  EXPECT_EQ(screen.bellCount(), 2u);
}

// Sequences a caller may send that the console must read to their end and drop:
// "Hello" + sequence + "!" must show "Hello!" and nothing else.
TEST(ConsoleScreen, HostileSequencesChangeNothing) {
  const std::string sequences[] = {
      "\x1b]0;evil title\x07",
      "\x1b]2;title with ST\x1b\\",
      "\x1bP1$qm\x1b\\",
      "\x1bPq#0;2;0;0;0#1~~@@\x1b\\",
      "\x1b_application\x1b\\",
      "\x1b^privacy\x1b\\",
      "\x1bXstart of string\x1b\\",
      "\x1b[6n",
      "\x1b[0;68;\"dir\";13p",
      "\x1b[\"ab;c\"p",
      "\x1b[?1049h",
      "\x1b[?25l",
      "\x1b[=7l",
      "\x1b[>0c",
      "\x1b[99999999999999999999X",
      "\x1b[1 q",
      "\x1b[38:2:255:0:0m",
      "\x1b(0",
      "\x1b#8",
      "\x1b"
      "c",
      "\x1b[\x18",
      "\x1b]52;c;ZXZpbA==\x1a",
  };
  for (const std::string& sequence : sequences) {
    ConsoleScreen screen;
    // The text on both sides catches two failures: a sequence ended too early leaves its tail on
    // the screen, and one ended too late swallows the exclamation mark.
    screen.write("Hello" + sequence + "!");
    expectPicture(screen, {{1, "Hello!"}}, "sequence " + sequence.substr(1));
    EXPECT_EQ(screen.cell(1, 6).attribute, ConsoleScreen::kDefaultAttribute) << sequence.substr(1);
  }
}

TEST(ConsoleScreen, RunawaySequencesGiveTheConsoleBack) {
  const std::string openers[] = {
      "\x1b[\"" + std::string(1000, 'x'), // key text never closed
      "\x1b]0;" + std::string(5000, 'x'), // title never ended
      "\x1b[" + std::string(1000, '1'),   // parameters without end
  };
  for (const std::string& opener : openers) {
    ConsoleScreen screen;
    // The 2J wipes whatever the opener left on the screen, so the test does not fix where the
    // parser gives up, only that it has done so by now.
    screen.write(opener + "\x1b[2J\x1b[2;1HOK");
    expectPicture(screen, {{2, "OK"}}, "runaway " + opener.substr(1, 3));
  }
}

TEST(ConsoleScreen, EscapeInsideAStringStartsANewSequence) {
  ConsoleScreen screen;
  screen.write("\x1b]0;title\x1b[2;2HX");
  expectPicture(screen, {{2, " X"}}, "OSC cut by CSI");
}

TEST(ConsoleScreen, GraphicRenditionAsPcAttributes) {
  struct Row {
    std::string sgr;
    uint8_t attribute;
  };
  // The low four bits are the foreground, where 8 adds brightness, the next three the background,
  // and the top bit is blink. PC numbers swap red and blue against SGR: 31 is PC color 4, with
  // bold 4 + 8 = 0x0C, and 44 is PC color 1, which over the default foreground 7 gives 0x17.
  const Row rows[] = {
      {"\x1b[0m", 0x07},
      {"\x1b[1;31m", 0x0C},
      {"\x1b[44m", 0x17},
      {"\x1b[5m", 0x87},
      {"\x1b[7m", 0x70},
      {"\x1b[1;33;44m", 0x1E},
      {"\x1b[32;41m\x1b[39m", 0x47},
      {"\x1b[32;41m\x1b[49m", 0x02},
      {"\x1b[1;36m\x1b[m", 0x07},
      {"\x1b[;1m", 0x0F},
      {"\x1b[1;34;47m\x1b[8m", 0x77},
      {"\x1b[35m\x1b[99m", 0x05},
  };
  for (const Row& row : rows) {
    ConsoleScreen screen;
    screen.write(row.sgr + "X");
    EXPECT_EQ(screen.cell(1, 1).attribute, row.attribute) << row.sgr.substr(1);
  }
}

TEST(ConsoleScreen, ErasingUsesTheColorInForce) {
  ConsoleScreen screen;
  // Three colors in turn: 2J fills the screen with 0x17, ab is written in 0x07, and K fills
  // columns 3 to 80 of row 1 with 0x47.
  screen.write("\x1b[44m\x1b[2J\x1b[0mab\x1b[41m\x1b[K");
  EXPECT_EQ(screen.cell(10, 10).attribute, 0x17);
  EXPECT_EQ(screen.cell(1, 1).attribute, 0x07);
  EXPECT_EQ(screen.cell(1, 3).attribute, 0x47);
  EXPECT_EQ(screen.cell(1, 80).attribute, 0x47);
}

TEST(ConsoleScreen, PlainOutputDrawsEscapeAndKeepsCellColors) {
  ConsoleScreen screen;
  // Leaves the cells at 0x17 but 0x07 as the color in force, so cell (1, 6), where the A lands
  // after five glyphs, shows which of the two a plain write uses.
  screen.write("\x1b[44m\x1b[2J\x1b[0m");
  screen.writePlain("\x1b[2J\tA\x07\r\nxy\bz");
  expectPicture(screen, {{1, "\x1b[2J\tA"}, {2, "xz"}}, "plain");
  EXPECT_EQ(screen.cell(1, 6).attribute, 0x17);
  EXPECT_EQ(screen.bellCount(), 1u);
}

} // namespace
