// The transcript's lines, found from the door's own console writes: a whole door on the
// simulated PC, its CONS: writes fed one by one to a console screen and the watch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/sysop/PaneLineWatch.h"
#include "console/screen/ConsoleScreen.h"
#include "support/ChatScenario.h"

namespace {

using lnx::PaneSide;

struct Lines {
  std::vector<std::string> sysop;
  std::vector<std::string> caller;
};

// Runs the chat; the ESC the scenario presses at the end ends the chat for the watch.
Lines linesOf(const std::string& keys, const std::string& callerBytes) {
  scenario::ChatScenario chat({.commandTail = "1"});
  chat.keysWaitForCaller();
  Lines lines;
  lnx::ConsoleScreen screen;
  lnx::PaneLineWatch watch([&](PaneSide side, const std::string& text) {
    (side == PaneSide::Sysop ? lines.sysop : lines.caller).push_back(text);
  });
  // The chat ends for the watch when the sysop's ESC is read, as in the program: the
  // caller's ESC is echoed on its own too.
  const auto pressEscape = chat.sim.machine.keyboard.whenEmpty;
  chat.sim.machine.keyboard.whenEmpty = [&] {
    pressEscape();
    if (chat.sim.machine.keyboard.pending() != 0)
      watch.endChat(screen);
  };
  chat.sim.machine.console.setObserver([&](std::string_view bytes) {
    watch.beforeWrite(screen, bytes);
    screen.write(bytes);
  });
  chat.callerTypes(callerBytes);
  chat.type(keys);
  EXPECT_EQ(chat.run(), 0);
  return lines;
}

std::string numbered(int count) {
  std::string keys;
  for (int i = 1; i <= count; ++i)
    keys += "line " + std::to_string(i) + "\r";
  return keys;
}

std::vector<std::string> numberedLines(int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i)
    lines.push_back("line " + std::to_string(i));
  return lines;
}

struct Case {
  const char* name;
  std::string keys;
  std::string callerBytes;
  std::vector<std::string> sysop;
  std::vector<std::string> caller;
};

TEST(PaneLineWatch, FindsTheLinesEachPaneFinishes) {
  const std::vector<Case> cases = {
      {"Enter ends a line, the end of the chat the one being typed",
       "hello there\rbye",
       "hi sysop\r",
       {"hello there", "bye"},
       {"hi sysop"}},
      {"a wrapped word starts the next line",
       "the quick brown fox jumps over the lazy dog again\r",
       "",
       {"the quick brown fox jumps over the", "lazy dog again"},
       {}},
      {"a backspace's erasing is what the line shows", "helpo\b\blo\r", "", {"hello"}, {}},
      // Each pass of the chat takes a byte of each side: the sysop's keys outlast the
      // caller's bytes.
      {"the clear key ends the line it clears",
       "the sysop waits",
       "abc~def\r",
       {"the sysop waits"},
       {"abc", "def"}},
      // The door echoes a caller's byte 3 as a color code: it takes a column, shows
      // nothing, and the byte after it shows as it is.
      {"control bytes are not text",
       "the sysop waits",
       "a\x01"
       "b\x03"
       "1c\r",
       {"the sysop waits"},
       {"ab 1c"}},
      {"past both halves, every line once and in order", numbered(30), "", numberedLines(30), {}},
      // The caller's word, carried to a row the sysop is typing on, stays in the caller's
      // lines, whatever backspaces and escapes it holds.
      {"a carried word with more backspaces than letters is the caller's",
       "hi\rthere",
       "hello \b\b" + std::string(36, 'y'),
       {"hi", "there"},
       {"he", std::string(34, 'y'), "yy"}},
      {"a carried word with escapes is the caller's",
       "hi\rthere",
       "ok " + std::string(16, '\b') + "\x1bY\x1b" + "E\x1bS" + "wrapped" + std::string(25, 'z'),
       {"hi", "there"},
       {"Y E Swrappedzzzzzzzz", std::string(17, 'z')}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const Lines lines = linesOf(test.keys, test.callerBytes);
    EXPECT_EQ(lines.sysop, test.sysop);
    EXPECT_EQ(lines.caller, test.caller);
  }
}

// A space that fills the row leaves no word to carry over: the row ends at the wrap, not
// with the next letter.
TEST(PaneLineWatch, ARowFilledUpToASpaceEndsAtOnce) {
  scenario::ChatScenario chat({.commandTail = "1"});
  lnx::ConsoleScreen screen;
  bool chatEnded = false;
  std::vector<std::pair<std::string, bool>> lines; // the text, and whether it came at the end
  lnx::PaneLineWatch watch(
      [&](PaneSide, const std::string& text) { lines.emplace_back(text, chatEnded); });
  chat.sim.machine.console.setObserver([&](std::string_view bytes) {
    if (bytes == "\x1b") {
      chatEnded = true;
      watch.endChat(screen);
    }
    watch.beforeWrite(screen, bytes);
    screen.write(bytes);
  });
  chat.type(std::string(38, 'a') + " ");
  EXPECT_EQ(chat.run(), 0);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].first, std::string(38, 'a'));
  EXPECT_FALSE(lines[0].second);
}

TEST(PaneLineWatch, RowTextDropsControlGlyphsAndOuterBlanks) {
  lnx::ConsoleScreen screen;
  screen.write("\x1b[5;41H  caf\x82 \x1b[5;1Hleft");
  EXPECT_EQ(lnx::paneRowText(screen, PaneSide::Caller, 5), "caf\x82");
  EXPECT_EQ(lnx::paneRowText(screen, PaneSide::Sysop, 5), "left");
  EXPECT_EQ(lnx::paneRowText(screen, PaneSide::Sysop, 6), "");
}

} // namespace
