#pragma once
// What a hostile caller sends to make a sysop's terminal act or answer, and the checks
// that it did neither: shared by every way a sysop sees the chat.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/ChatPicture.h"
#include "support/RawCaller.h"
#include "support/Tmux.h"

namespace e2e {

// A title change (OSC), a request for the terminal's settings (DCS DECRQSS), a cursor
// position report request, a device attributes request and an ANSI.SYS key remapping,
// then "zz", which shows once the terminal has taken the rest.
inline const std::string kTerminalQueries =
    "\x1b]2;owned\x07\x1bP$qm\x1b\\\x1b[6n\x1b[c\x1b[0;68;\"dir\";13pzz";

// First, that a title can be seen at all: a pane that sets one and stays alive (cat waits
// on its terminal), so the title is read off a live pane.
inline bool titleProbeShows(Tmux& tmux, int columns, int rows) {
  return tmux.start("probe", columns, rows, "printf '\\033]2;probe-title\\007'; exec cat") &&
         waitUntil([&] { return tmux.format("probe", "#{pane_title}") == "probe-title"; });
}

// Had the sysop's terminal answered, the caller would have had its answer.
inline void expectNoTerminalAnswer(const std::string& callerReceived) {
  EXPECT_FALSE(std::regex_search(callerReceived, std::regex("\x1b\\[[0-9]+;[0-9]+R")));
  EXPECT_FALSE(std::regex_search(callerReceived, std::regex("\x1bP[01]\\$r")));
  EXPECT_FALSE(std::regex_search(callerReceived, std::regex("\x1b\\[\\?[0-9;]*c")));
}

// The caller sends the queries to the sysop's terminal in session, which shows the chat:
// its title stays, and it answers nothing (its answer would be keys before the sysop's
// next one, and the caller would have it).
inline void expectQueriesNeverReachTheTerminal(Tmux& tmux, const std::string& session,
                                               RawCaller& caller) {
  const std::string title = tmux.format(session, "#{pane_title}");
  caller.send(kTerminalQueries);
  ASSERT_TRUE(tmux.waitForText(session, "zz")) << tmux.screen(session);
  tmux.type(session, "q");
  ASSERT_TRUE(waitUntil([&] {
    const std::vector<std::string> rows = tmux.rows(session);
    return rows.size() >= 2 && rows[1].rfind(paneRow("q", ""), 0) == 0;
  })) << tmux.screen(session);
  EXPECT_EQ(tmux.format(session, "#{pane_title}"), title);
  EXPECT_TRUE(caller.receiveUntil("q"));
  expectNoTerminalAnswer(caller.received);
}

} // namespace e2e
