/*
 * Checks how the door turns the DOS clock into seconds and minutes of the day, takes differences
 * across midnight, and derives the minutes a caller has left. The later tests build on these: the
 * time check recomputes the minutes left and ends the call once they fall below zero. Tests set
 * the simulated clock and the door's state by hand, so the expected numbers follow from the rows
 * alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "sim/SimMachine.h"
#include "state/Door.h"
#include "supervision/DosClock.h"
#include "supervision/TimeAccounting.h"

namespace door {
namespace {

// The door is built on machine.pc, so machine has to be declared first: members are constructed in
// declaration order and destroyed in reverse.
struct TimeAccountingTest : ::testing::Test {
  sim::SimMachine machine;
  Door door{machine.pc};
};

TEST_F(TimeAccountingTest, SecondOfDayRoundsHalvesToEven) {
  struct Case {
    uint8_t hours, minutes, seconds, hundredths;
    int32_t second;
  };
  // An exact half goes to the even second: 10.50 gives 10, but 11.50 gives 12. The last half
  // second of the day can therefore give 86400, one past the usual range.
  const Case cases[] = {
      {0, 0, 0, 0, 0},         {0, 0, 10, 50, 10},      {0, 0, 11, 50, 12},
      {0, 0, 10, 49, 10},      {0, 0, 10, 51, 11},      {12, 0, 0, 99, 43201},
      {23, 59, 59, 49, 86399}, {23, 59, 59, 50, 86400}, {23, 59, 59, 51, 86400},
  };
  for (const Case& c : cases) {
    machine.clock.set(c.hours, c.minutes, c.seconds, c.hundredths);
    EXPECT_EQ(secondOfDay(door), c.second) << int(c.hours) << ":" << int(c.minutes) << ":"
                                           << int(c.seconds) << "." << int(c.hundredths);
  }
}

TEST_F(TimeAccountingTest, MinuteOfDayReaches1440InTheLastHalfSecond) {
  machine.clock.set(23, 59, 59, 49);
  EXPECT_EQ(minuteOfDay(door), 1439);
  machine.clock.set(23, 59, 59, 50);
  // 23:59:59.50 rounds to second 86400, and 86400 / 60 = 1440, so code using the minute of day
  // must accept 1440 as well as 0 to 1439.
  EXPECT_EQ(minuteOfDay(door), 1440);
  machine.clock.set(0, 0, 59, 50);
  EXPECT_EQ(minuteOfDay(door), 1) << "59.50 rounds up to the next minute's first second";
  machine.clock.set(10, 30, 29, 0);
  EXPECT_EQ(minuteOfDay(door), 630);
}

TEST(TimeDifferences, WrapAtMidnight) {
  struct MinuteCase {
    int16_t now, start, diff;
  };
  // A negative difference gains one day: 3 - 1435 = -1432, plus 1440 is 8. A start of 1440 thus
  // equals a start of 0, while a full 1440 from 0 is kept and not folded to 0.
  const MinuteCase minutes[] = {
      {3, 23 * 60 + 55, 8}, {700, 700, 0}, {1440, 0, 1440}, {10, 23 * 60 + 50, 20},
      {0, 1440, 0},         {1, 1440, 1},  {1439, 0, 1439},
  };
  for (const MinuteCase& c : minutes)
    EXPECT_EQ(minuteDiff(c.now, c.start), c.diff) << c.start << " -> " << c.now;

  struct SecondCase {
    int32_t now, start, diff;
  };
  const SecondCase seconds[] = {
      {5, 86395, 10}, {0, 86400, 0}, {1, 86400, 1}, {100, 40, 60}, {86400, 0, 86400}, {7, 7, 0},
  };
  for (const SecondCase& c : seconds)
    EXPECT_EQ(secondDiff(c.now, c.start), c.diff) << c.start << " -> " << c.now;
}

TEST_F(TimeAccountingTest, MinutesLeftFromAllowanceLogonAndCredit) {
  struct Case {
    uint8_t hours, minutes;
    int16_t logonMinute, available, credit, left;
  };
  // The result is the allowance minus the minutes since logon plus the credit: in the third row 60
  // - 45 + 15 = 30.
  const Case cases[] = {
      {10, 30, 10 * 60, 60, 0, 30},     // logged on 30 minutes ago
      {0, 10, 23 * 60 + 50, 60, 0, 40}, // logged on at 23:50, 20 minutes across midnight
      {10, 45, 10 * 60, 60, 15, 30},    // 45 minutes on, a 15-minute chat given back
      {10, 0, 10 * 60, 0, 0, 0},          {10, 1, 10 * 60, 0, 0, -1},
      {10, 0, 10 * 60, 32767, 1, -32768}, // 16-bit signed arithmetic wraps
      {10, 0, 10 * 60, -5, 0, -5},        // a negative allowance is taken as it is
  };
  for (const Case& c : cases) {
    machine.clock.set(c.hours, c.minutes);
    door.state.logonMinute = c.logonMinute;
    door.state.minutesAvailable = c.available;
    door.state.creditMinutes = c.credit;
    updateMinutesLeft(door);
    EXPECT_EQ(door.state.minutesLeft, c.left)
        << int(c.hours) << ":" << int(c.minutes) << " logon " << c.logonMinute;
  }
}

struct TimeCheckTest : TimeAccountingTest {
  // Sets up a local call that logged on at minute 600 and has used 20 minutes by 10:20, so an
  // allowance of 20 sits exactly on the limit.
  void SetUp() override {
    door.state.localConsole = machine.dos.open("CONS:", pc::OpenMode::Output);
    door.state.crText = "\r";
    door.state.lfText = "\n";
    door.state.localMode = true;
    door.state.logonMinute = 600;
    // Starts away from 0 so that a reset by the check is visible.
    door.state.pageLineCount = 7;
    machine.clock.set(10, 20);
    // The hang-up after expiry waits on the clock alone.
    machine.clock.whenRead = [this] { machine.clock.advanceHundredths(10); };
  }
  void check() {
    // Refilled before the call, so the -1 seen afterwards must have been written by this check.
    keySlot = 65;
    checkTimeAndCarrier(door, keySlot);
  }
  int16_t keySlot = 0;
};

TEST_F(TimeCheckTest, NoMinuteLeftIsNotYetExpired) {
  door.state.minutesAvailable = 20;
  check();
  // 20 - 20 = 0 still counts as time in hand; expiry needs a negative result.
  EXPECT_EQ(door.state.minutesLeft, 0);
  EXPECT_TRUE(door.state.online) << "the carrier check ran";
  EXPECT_EQ(machine.console.bytes(), "");
  EXPECT_EQ(keySlot, -1);
  EXPECT_EQ(door.state.pageLineCount, 0);
}

TEST_F(TimeCheckTest, ExpiryTellsTheCallerAndEndsTheCallEveryTime) {
  door.state.minutesAvailable = 19;
  // Set by hand so that the later false proves the check itself ended the call.
  door.state.online = true;
  check();
  EXPECT_EQ(door.state.minutesLeft, -1);
  EXPECT_FALSE(door.state.online);
  EXPECT_EQ(machine.console.bytes(), "\r\nTime Expired.\r\n");
  EXPECT_EQ(keySlot, -1);
  EXPECT_EQ(door.state.pageLineCount, 0);

  // Cleared so that the second message can't be mistaken for the first.
  machine.console.clear();
  door.state.online = true;
  check();
  EXPECT_FALSE(door.state.online) << "a later check finds the time still used up";
  EXPECT_EQ(machine.console.bytes(), "\r\nTime Expired.\r\n");
}

} // namespace
} // namespace door
