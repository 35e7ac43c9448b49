// Whatever bytes one side types, the cells outside its own pane stay as they were, on the
// caller's terminal and on the sysop's console alike: a whole door on the simulated PC, its
// screens compared cell by cell with those of a chat in which nobody typed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/screen/ConsoleScreen.h"
#include "support/ChatScenario.h"

namespace {

enum class Side { Caller, Sysop };

// The cells a side's typing and blanking may change: rows 2 to 23, columns 41 to 80 for the
// caller (79 and 80 only blanked, never typed into), 1 to 39 for the sysop.
bool insidePane(Side side, int row, int column) {
  if (row < 2 || row > 23)
    return false;
  return side == Side::Caller ? column >= 41 : column <= 39;
}

// One string per cell: its glyph, foreground and background.
std::vector<std::string> cellsOf(const scenario::VtScreen& screen) {
  std::vector<std::string> cells;
  for (int row = 1; row <= 24; ++row)
    for (int column = 1; column <= scenario::VtScreen::kColumns; ++column)
      cells.push_back(screen.text(row, column, column) + "/" +
                      screen.foregrounds(row, column, column) +
                      screen.backgrounds(row, column, column));
  return cells;
}

std::vector<std::string> cellsOf(const lnx::ConsoleScreen& screen) {
  std::vector<std::string> cells;
  for (int row = 1; row <= 24; ++row)
    for (int column = 1; column <= lnx::ConsoleScreen::kColumns; ++column) {
      const lnx::ScreenCell& cell = screen.cell(row, column);
      cells.push_back(std::string(1, static_cast<char>(cell.character)) + "/" +
                      std::to_string(cell.attribute));
    }
  return cells;
}

// The cells outside the side's pane that differ, as "row,column: before -> after".
std::vector<std::string> changedOutside(Side side, const std::vector<std::string>& before,
                                        const std::vector<std::string>& after) {
  std::vector<std::string> changes;
  for (size_t i = 0; i < before.size(); ++i) {
    const int row = static_cast<int>(i) / 80 + 1;
    const int column = static_cast<int>(i) % 80 + 1;
    if (!insidePane(side, row, column) && before[i] != after[i])
      changes.push_back(std::to_string(row) + "," + std::to_string(column) + ": " + before[i] +
                        " -> " + after[i]);
  }
  return changes;
}

// The screens when one side has typed everything: the caller's terminal, the sysop's console
// as libvterm shows it and as the console's own ANSI driver does.
struct Screens {
  std::vector<std::string> caller;
  std::vector<std::string> sysop;
  std::vector<std::string> console;
};

Screens screensAfter(Side side, const std::vector<std::string>& keys) {
  scenario::ChatScenario chat({.commandTail = "1"});
  chat.keysWaitForCaller();
  for (const std::string& key : keys) {
    if (side == Side::Caller)
      chat.callerTypes(key);
    else
      chat.sim.machine.keyboard.pushKey(key);
  }
  EXPECT_EQ(chat.run(), 0);
  lnx::ConsoleScreen console;
  console.write(chat.consoleBytes());
  return {cellsOf(chat.callerScreen()), cellsOf(chat.localScreen()), cellsOf(console)};
}

std::vector<std::string> bytesOf(const std::string& text) {
  std::vector<std::string> keys;
  for (const char c : text)
    keys.emplace_back(1, c);
  return keys;
}

struct Case {
  const char* name;
  Side side;
  std::vector<std::string> keys;
};

const std::string kBackspaces16(16, '\b');

const Case kCases[] = {
    // More backspaces than the row had, then escapes, then a word that wraps: the word
    // carries backspaces and ESC pairs to the next row.
    {"CallerBackspacesAndEscapesBeforeAWrappedWord", Side::Caller,
     bytesOf("ok " + kBackspaces16 + "\x1bY\x1b" + "E\x1bS" + "wrapped" + std::string(25, 'z'))},
    // Backspaces over the last word's end stay in the next word, which then wraps.
    {"CallerBackspacesOverTheLastWord", Side::Caller, bytesOf("hello \b\b" + std::string(36, 'y'))},
    // An ESC keeps the bytes after it from counting as columns; "~" keeps the word.
    {"CallerEscapeBeforeAWordKeptOverTheClearKey", Side::Caller,
     bytesOf("\x1b" + std::string(30, 'q') + "~" + std::string(38, 'r'))},
    {"CallerNoColumnBytesKeptOverTheClearKey", Side::Caller,
     bytesOf(std::string(30, '\x05') + "~" + std::string(38, '\x05'))},
    {"CallerTabsAndLineFeedsInAWrappedWord", Side::Caller,
     bytesOf("a go" + std::string(6, '\t') + "\n\n" + std::string(26, 't'))},
    {"SysopBackspacesOverTheLastWord", Side::Sysop, bytesOf("hello \b\b" + std::string(36, 'y'))},
    // The 0 and the scan code are two cells on a PC screen: in the last column the scan
    // code would land on the divider.
    {"SysopExtendedKeyInTheLastColumn", Side::Sysop,
     [] {
       std::vector<std::string> keys = bytesOf(std::string(38, 'e'));
       keys.push_back(std::string("\0H", 2));
       return keys;
     }()},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class PaneConfinement : public ::testing::TestWithParam<Case> {};

TEST_P(PaneConfinement, CellsOutsideThePaneStayAsTheyWere) {
  const Case& c = GetParam();
  const Screens before = screensAfter(c.side, {});
  const Screens after = screensAfter(c.side, c.keys);
  EXPECT_EQ(changedOutside(c.side, before.caller, after.caller), std::vector<std::string>{})
      << "the caller's terminal";
  EXPECT_EQ(changedOutside(c.side, before.sysop, after.sysop), std::vector<std::string>{})
      << "the sysop's console, as libvterm shows it";
  EXPECT_EQ(changedOutside(c.side, before.console, after.console), std::vector<std::string>{})
      << "the sysop's console, as its ANSI driver shows it";
}

INSTANTIATE_TEST_SUITE_P(Cases, PaneConfinement, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
