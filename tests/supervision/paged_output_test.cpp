#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "supervision/PagedOutput.h"
#include "support/OnlineCall.h"

namespace door {
namespace {

const std::string kErased = [] {
  std::string bytes;
  for (int i = 0; i < 7; ++i)
    bytes += "\b \b";
  return bytes;
}();
const std::string kPause = "<Pause>" + kErased;

// Paged lines on a call that is online; every key the door asks for is there ('k', which
// ends a pause and is dropped by the pause-key check).
struct Paging : support::OnlineCall {
  Paging() {
    keyboard.whenEmpty = [this] { keyboard.pushText("k"); };
  }
  // "line X" is writeLine("X"), "new" is newLine.
  void perform(const std::string& op) {
    if (op == "new")
      newLine(door);
    else
      writeLine(door, op.substr(5));
  }
  std::string console() { return line.machine.console.bytes(); }
};

struct PagedOutputTest : ::testing::Test, Paging {};

TEST_F(PagedOutputTest, LinesPauseWhenThePageIsFull) {
  struct Row {
    const char* name;
    int16_t pageLength;
    std::vector<std::string> ops;
    std::string shown;
    int16_t countAfter;
  };
  const Row rows[] = {
      {"0 never pauses", 0, {"line a", "line b", "new", "line c"}, "a\r\nb\r\n\r\nc\r\n", 0},
      {"1 pauses after every line", 1, {"line a", "new"}, "a\r\n" + kPause + "\r\n" + kPause, 0},
      {"2 pauses after the line ending the page", 2, {"new", "line b"}, "\r\nb\r\n" + kPause, 0},
      {"negative pauses after every line",
       -1,
       {"line a", "line b"},
       "a\r\n" + kPause + "b\r\n" + kPause,
       0},
      {"the count starts again after a pause",
       3,
       {"line 1", "line 2", "line 3", "line 4", "line 5", "line 6", "line 7"},
       "1\r\n2\r\n3\r\n" + kPause + "4\r\n5\r\n6\r\n" + kPause + "7\r\n",
       1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Paging fresh;
    fresh.door.state.pageLength = row.pageLength;
    for (const std::string& op : row.ops)
      fresh.perform(op);
    EXPECT_EQ(fresh.console(), row.shown);
    EXPECT_EQ(fresh.caller.sent(), row.shown) << "the caller sees the same";
    EXPECT_EQ(fresh.door.state.pageLineCount, row.countAfter);
    EXPECT_TRUE(fresh.door.state.online);
  }
}

// The pause comes after the line's line feed and before its pause-key check: the one key
// waiting ends the pause, and the check finds none.
TEST_F(PagedOutputTest, PauseComesBeforeThePauseKeyCheck) {
  door.state.pageLength = 2;
  keyboard.whenEmpty = [this] { clock.advanceSeconds(1); };
  newLine(door);
  keyboard.pushText("q");
  writeLine(door, "b");
  EXPECT_EQ(console(), "\r\nb\r\n" + kPause);
  EXPECT_TRUE(door.state.online) << "no idle hang-up: the key ended the pause";
  EXPECT_EQ(keyboard.pending(), 0u);
}

TEST_F(PagedOutputTest, PromptIsShownAndErasedByItsByteLength) {
  std::string prompt = "\x03"
                       "1More";
  pausePrompt(door, prompt);
  EXPECT_EQ(prompt, "\x03"
                    "1More");
  EXPECT_EQ(console(), "More\b \b\b \b\b \b\b \b\b \b\b \b") << "6 bytes, color code included";

  std::string empty;
  pausePrompt(door, empty);
  EXPECT_EQ(empty, "<Pause>") << "the caller's text holds the prompt shown";
}

// The prompt is erased only when the call is still online after the wait.
TEST_F(PagedOutputTest, PromptStaysWhenTheCallEndsDuringThePause) {
  struct Row {
    const char* name;
    bool carrierAtStart;
    int dropCarrierAtPass; // 0: never
    std::string shown;
    std::string callerSees;
  };
  const Row rows[] = {
      {"carrier lost during the pause", true, 3, "a\r\n<Pause>", "a\r\n<Pause>"},
      {"idle hang-up", true, 0, "a\r\n<Pause>", "a\r\n<Pause>\a"},
      {"carrier gone before the line", false, 0, "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Paging fresh;
    fresh.door.state.pageLength = 1;
    fresh.caller.setCarrier(row.carrierAtStart);
    int passes = 0;
    fresh.keyboard.whenEmpty = [&] {
      fresh.clock.advanceSeconds(1);
      if (++passes == row.dropCarrierAtPass)
        fresh.caller.setCarrier(false);
    };
    writeLine(fresh.door, "a");
    EXPECT_EQ(fresh.console(), row.shown);
    EXPECT_EQ(fresh.caller.sent(), row.callerSees);
    EXPECT_FALSE(fresh.door.state.online);
    EXPECT_EQ(fresh.door.state.pageLineCount, 0) << "the line was counted and the pause came";
    EXPECT_GE(fresh.caller.hangUps(), 1);
  }
}

} // namespace
} // namespace door
