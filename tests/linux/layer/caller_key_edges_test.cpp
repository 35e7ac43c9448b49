// A caller's lone Escape key through the line, in a door that is idle: the line wakes the
// machine's wait for the pause and says it has the key once the pause is over, so the ESC
// reaches the door without another byte from the caller. And the replies a terminal sends
// to the door's own questions are dropped like keys' sequences.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "linux/layer/CallerKeyCleaner.h"
#include "linux/layer/CallerKeysLine.h"
#include "sim/CallerPeer.h"

namespace {

using lnx::CallerKeyCleaner;

TEST(CallerKeyEdges, ALoneEscapeInAnIdleDoorComesAfterThePause) {
  auto* peer = new sim::CallerPeer;
  uint64_t nowMs = 5000;
  lnx::CallerKeysLine line(std::unique_ptr<pc::Line>(peer), [&nowMs] { return nowMs; });
  peer->type("\x1b");
  EXPECT_EQ(line.receive(), std::nullopt) << "held for the pause";
  const uint64_t steadyNow = lnx::steadyMilliseconds() * 1000;
  const std::optional<uint64_t> wake = line.wakeAtMicroseconds();
  ASSERT_TRUE(wake.has_value()) << "the wait must end for the pause";
  EXPECT_LE(*wake, steadyNow + (CallerKeyCleaner::kPauseMs + 50) * 1000);
  EXPECT_FALSE(line.hasReceived());
  nowMs += CallerKeyCleaner::kPauseMs;
  EXPECT_TRUE(line.hasReceived()) << "the door is told the key is there";
  EXPECT_EQ(line.receive(), 0x1B);
  EXPECT_FALSE(line.hasReceived());
}

TEST(CallerKeyEdges, TerminalRepliesAreDropped) {
  const struct {
    const char* name;
    std::string sent;
    std::string door;
  } rows[] = {
      {"device attributes", "a\x1b[?1;2cb", "ab"},
      {"cursor position report", "\x1b[24;80Rx", "x"},
      {"SGR mouse report", "\x1b[<0;10;5Mq", "q"},
      {"a key after the reply", "\x1b[?62;22c\x7f", "\b"},
  };
  for (const auto& row : rows) {
    CallerKeyCleaner cleaner;
    EXPECT_EQ(cleaner.feed(row.sent, 0) + cleaner.poll(CallerKeyCleaner::kPauseMs), row.door)
        << row.name;
  }
}

} // namespace
