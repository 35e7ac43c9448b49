/*
 * Checks the waits that keep a call under watch: waiting for a key with an idle limit, delaying by
 * the clock, and looking for pause keys after a line. Time moves only when a test moves it, mostly
 * from the hook run by an empty keyboard read or from the one run by a clock read, so a loop that
 * polls neither would never finish. Counting those hooks tells a test how many passes a wait made.
 * Tests with several rows build a new call for each row, because a wait leaves keys, carrier and
 * online state changed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comm/Port.h"
#include "supervision/DosClock.h"
#include "supervision/Watchdog.h"
#include "support/LineDoor.h"
#include "support/OnlineCall.h"

namespace door {
namespace {

constexpr int kStepHundredths = support::OnlineCall::kStepHundredths;

// The largest result is 8639999, for 23:59:59.99, so it fits easily. The value starts again at 0
// at midnight, and a caller measuring across it has to add a day.
int32_t hundredthsOf(const pc::TimeOfDay& t) {
  return ((t.hours * 60 + t.minutes) * 60 + t.seconds) * 100 + t.hundredths;
}

using Call = support::OnlineCall;
struct WatchdogTest : ::testing::Test, Call {};

// Each pass reads the keyboard once; there the clock moves on by one second.
TEST_F(WatchdogTest, BellAtHalfTheLimitAndHangUpAtTheLimit) {
  struct Row {
    int32_t idleLimit;
    int bellAfterChanges;
    int hangUpAfterChanges;
  };
  // The odd limit shows that the half is cut to a whole number: 91 / 2 gives a bell after 45
  // changes, as 90 does. The hang-up comes one change short of the limit, after 89 and 90.
  for (const Row row : {Row{90, 45, 89}, Row{91, 45, 90}}) {
    SCOPED_TRACE(row.idleLimit);
    Call fresh;
    fresh.door.mainConfig.idleLimit = row.idleLimit;
    fresh.door.mainConfig.multitasker = 1;
    int slices = 0;
    // The callback counts the time slices given up, to be compared with the number of passes.
    fresh.line.machine.serial.cpu.setMultitasker([&] { ++slices; });
    int changes = 0;
    int bellSeenAfter = -1;
    fresh.keyboard.whenEmpty = [&] {
      // Looks for the bell before moving the clock, so the number recorded is the count of changes
      // that led to the bell, without the one about to be made.
      if (bellSeenAfter < 0 && fresh.caller.sent().find('\a') != std::string::npos)
        bellSeenAfter = changes;
      fresh.clock.advanceSeconds(1);
      ++changes;
    };
    fresh.waitWithWatchdogOnce();
    EXPECT_EQ(bellSeenAfter, row.bellAfterChanges);
    EXPECT_EQ(changes, row.hangUpAfterChanges);
    EXPECT_EQ(slices, changes) << "one time slice per pass";
    EXPECT_EQ(fresh.caller.sent(), "\a") << "one bell, and nothing else to the caller";
    EXPECT_EQ(fresh.line.machine.console.bytes(), "") << "the local console gets no bell";
    EXPECT_EQ(fresh.caller.hangUps(), 1);
    EXPECT_TRUE(fresh.caller.dtr()) << "DTR up again after the hang-up";
    EXPECT_GT(fresh.dtrLowHundredths, 0);
    EXPECT_LE(fresh.dtrLowHundredths, 100);
    EXPECT_FALSE(fresh.door.state.online);
    EXPECT_EQ(fresh.keySlot, 0);
  }
}

TEST_F(WatchdogTest, SeveralSecondsBetweenPassesCountAsOne) {
  int passes = 0;
  keyboard.whenEmpty = [&] {
    // The clock jumps 7 seconds per pass, yet the hang-up still takes 89 passes: the idle count
    // grows by one when the second has changed, not by the seconds elapsed. Here that is 623
    // seconds of clock time.
    clock.advanceSeconds(7);
    ++passes;
  };
  waitWithWatchdogOnce();
  EXPECT_EQ(passes, 89);
}

// Thrown from a test's keyboard or clock when a wait runs past its bound: the test fails
// at once instead of spinning.
struct WaitRanPastItsBound {};

TEST_F(WatchdogTest, LocalModeCountsNothing) {
  door.state.localMode = true;
  int passes = 0;
  keyboard.whenEmpty = [&] {
    clock.advanceSeconds(1);
    // Pass 500 lies far beyond the 89 passes after which an online caller is cut off, so reaching
    // it shows that no idle count is running.
    if (++passes == 500)
      keyboard.pushText("x");
    if (passes > 600)
      throw WaitRanPastItsBound{};
  };
  // A wait that stops reading the keyboard still reads the clock.
  int clockReads = 0;
  // The second bound is needed because the first sits in the keyboard hook, which a loop that no
  // longer reads keys would never run.
  clock.whenRead = [&] {
    if (++clockReads > 100000)
      throw WaitRanPastItsBound{};
  };
  ASSERT_NO_THROW(waitWithWatchdogOnce()) << "the key did not end the wait";
  EXPECT_EQ(keySlot, 'x');
  EXPECT_EQ(caller.sent(), "") << "no bell";
  EXPECT_EQ(caller.hangUps(), 0);
  EXPECT_TRUE(door.state.online);
}

TEST_F(WatchdogTest, LocalModeEndsOnlyWhenTheTimeIsUsedUp) {
  door.state.localMode = true;
  // One minute is available, so the wait goes on until the minutes left drop below zero.
  door.state.minutesAvailable = 1;
  // The clock also has to move on its own reads, for waits during the hang-up that don't poll the
  // keyboard.
  clock.whenRead = [this] { clock.advanceHundredths(kStepHundredths); };
  keyboard.whenEmpty = [&] { clock.advanceSeconds(1); };
  waitWithWatchdogOnce();
  EXPECT_NE(line.machine.console.bytes().find("Time Expired."), std::string::npos);
  EXPECT_FALSE(door.state.online);
  EXPECT_EQ(keySlot, 0);
  EXPECT_EQ(caller.hangUps(), 0) << "local mode leaves DTR alone";
}

TEST_F(WatchdogTest, WaitEnteredAfterCarrierLossEndsAfterOnePass) {
  caller.setCarrier(false);
  // This key would end the wait if it were read; finding it still pending shows that the carrier
  // is tested first.
  keyboard.pushText("k");
  const int32_t before = hundredthsOf(clock.timeOfDay());
  waitWithWatchdogOnce();
  EXPECT_FALSE(door.state.online);
  EXPECT_EQ(keySlot, 0);
  EXPECT_FALSE(caller.dtr()) << "no hang-up sequence raised DTR again";
  EXPECT_LT(hundredthsOf(clock.timeOfDay()) - before, 100) << "no one-second hold";
  EXPECT_EQ(keyboard.pending(), 1u) << "no key read once the call is gone";
  EXPECT_EQ(caller.sent(), "");
}

// While the call is online a key from either side ends the wait; the caller's comes first.
TEST_F(WatchdogTest, AKeyFromEitherSideEndsTheWait) {
  struct Row {
    const char* name;
    bool localMode;
    int deliverAtPass; // 0: waiting before the wait begins
    std::string callerTypes;
    std::vector<std::string> operatorKeys;
    int16_t slot;
    size_t keysLeft;
    std::string callerLeft;
  };
  // An extended key arrives as two bytes, NUL and scan code, and the slot takes the second: "\0H"
  // gives 0x48. When both sides have typed, 'x' fills the slot and the operator's 'y' stays queued
  // for the next read.
  const Row rows[] = {
      {"caller", false, 5, "x", {}, 'x', 0, ""},
      {"operator", false, 5, "", {"y"}, 'y', 0, ""},
      {"operator's arrow key: its scan code", false, 5, "", {std::string("\0H", 2)}, 0x48, 0, ""},
      {"both: the caller's first", false, 0, "x", {"y"}, 'x', 1, ""},
      {"local mode reads only the keyboard", true, 0, "x", {"y"}, 'y', 0, "x"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Call fresh;
    fresh.door.state.localMode = row.localMode;
    int passes = 0;
    // Used both before the wait and from inside the keyboard hook. In the second case the key
    // turns up during an empty read on pass 5, well before the idle bell.
    const auto deliver = [&] {
      fresh.caller.type(row.callerTypes);
      for (const std::string& key : row.operatorKeys)
        fresh.keyboard.pushKey(key);
    };
    if (row.deliverAtPass == 0)
      deliver();
    fresh.keyboard.whenEmpty = [&] {
      fresh.clock.advanceSeconds(1);
      if (++passes == row.deliverAtPass)
        deliver();
    };
    fresh.waitWithWatchdogOnce();
    EXPECT_EQ(fresh.keySlot, row.slot);
    EXPECT_TRUE(fresh.door.state.online);
    EXPECT_EQ(fresh.caller.hangUps(), 0);
    EXPECT_EQ(fresh.keyboard.pending(), row.keysLeft);
    EXPECT_EQ(fresh.callerBytesLeft(), row.callerLeft);
  }
}

// The clock is rounded to whole seconds, so a delay of n lasts more than n - 1 seconds and at most
// n. From 12:00:00.00 a delay of 3 can end once the rounded clock shows 3, soon after 12:00:02.50.
TEST(DelaySeconds, EndsWhenTheRoundedClockHasMovedOn) {
  struct Row {
    uint8_t hours, minutes, seconds, hundredths;
    int16_t delay;
  };
  const Row rows[] = {
      {12, 0, 0, 0, 1},   {12, 0, 0, 30, 1},   {12, 0, 0, 0, 3},
      {23, 59, 59, 0, 2}, {23, 59, 58, 70, 3}, {23, 59, 59, 60, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message()
                 << int(row.hours) << ":" << int(row.minutes) << ":" << int(row.seconds) << "."
                 << int(row.hundredths) << " + " << row.delay);
    support::LineDoor line("", 0, PortKind::Uart);
    sim::SimClock& clock = line.machine.clock;
    clock.set(row.hours, row.minutes, row.seconds, row.hundredths);
    // The door's first reading already sees one step.
    const int32_t firstRead = hundredthsOf(clock.timeOfDay()) + kStepHundredths;
    clock.whenRead = [&] { clock.advanceHundredths(kStepHundredths); };
    delaySeconds(line.door, row.delay);
    // Without the hook the closing read no longer moves the clock, so it adds no step to the
    // measured time.
    clock.whenRead = nullptr;
    int32_t elapsed = hundredthsOf(clock.timeOfDay()) - firstRead;
    // Starting at 23:59:59.60, the end reads as a few hundredths past 0; adding the 8640000
    // hundredths of a day restores the true span.
    if (elapsed < 0)
      elapsed += 24 * 60 * 60 * 100;
    EXPECT_GT(elapsed, (row.delay - 1) * 100);
    EXPECT_LE(elapsed, row.delay * 100);
  }
}

TEST(DelaySeconds, ZeroReturnsAtOnce) {
  support::LineDoor line("", 0, PortKind::Uart);
  int reads = 0;
  // The hook counts but leaves the clock standing, so a delay that waited for even one change
  // would never return.
  line.machine.clock.whenRead = [&] { ++reads; };
  delaySeconds(line.door, 0);
  EXPECT_LE(reads, 2);
}

// One call after a line; pageLineCount starts at 5, so a reset shows.
TEST_F(WatchdogTest, PauseKeysTakeOneKeyFromEitherSide) {
  struct Row {
    const char* name;
    bool localMode;
    bool carrier;
    std::string callerTypes;
    std::vector<std::string> operatorKeys;
    int16_t pageLineCount;
    size_t keysLeft;
    std::string callerLeft;
  };
  // The count drops to 0 for a space, a Ctrl-C or a pause, and stays 5 otherwise. With "x" from
  // the caller and a space from the operator, the 'x' is taken and dropped, so the space stays
  // queued and nothing is reset. In the rows with 'p' and 'z', the first key starts the pause and
  // the second ends it, leaving both queues empty.
  const Row rows[] = {
      {"carrier lost: no key read", false, false, "x", {" "}, 5, 1, "x"},
      {"operator's Ctrl-C", false, true, "", {"\x03"}, 0, 0, ""},
      {"operator's space", false, true, "", {" "}, 0, 0, ""},
      {"caller's space", false, true, " ", {}, 0, 0, ""},
      {"caller's Ctrl-C", false, true, "\x03", {}, 0, 0, ""},
      {"arrow key consumed and ignored", false, true, "", {std::string("\0H", 2)}, 5, 0, ""},
      {"other keys dropped", false, true, "", {"x"}, 5, 0, ""},
      {"one key per call, the caller's first", false, true, "x", {" "}, 5, 1, ""},
      {"local mode reads only the keyboard", true, true, " ", {"x"}, 5, 0, " "},
      // A pause: the wait that follows ends with the next key, after its time check.
      {"operator's p", false, true, "", {"p", "z"}, 0, 0, ""},
      {"operator's Ctrl-S", false, true, "", {"\x13", "z"}, 0, 0, ""},
      {"caller's P", false, true, "Pz", {}, 0, 0, ""},
      {"caller's p, the operator goes on", false, true, "p", {"z"}, 0, 0, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Call fresh;
    fresh.door.state.localMode = row.localMode;
    fresh.door.state.pageLineCount = 5;
    fresh.caller.setCarrier(row.carrier);
    // Keys from both sides are queued before the call, so what remains afterwards shows exactly
    // which side was read.
    fresh.caller.type(row.callerTypes);
    for (const std::string& key : row.operatorKeys)
      fresh.keyboard.pushKey(key);
    checkPauseKeys(fresh.door);
    EXPECT_EQ(fresh.door.state.pageLineCount, row.pageLineCount);
    EXPECT_EQ(fresh.keyboard.pending(), row.keysLeft);
    EXPECT_EQ(fresh.callerBytesLeft(), row.callerLeft);
  }
}

} // namespace
} // namespace door
