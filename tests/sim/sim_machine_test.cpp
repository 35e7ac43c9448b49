/*
 * Checks the simulated PC that other tests run on: a clock that carries through midnight and the
 * calendar, a keyboard fed from a script, and a machine that puts its devices behind one DOS
 * interface. The tests set a device directly and read it back either from the device or through
 * dos, so a mismatch points at the device or at the wiring between them. The last two tests also
 * pin how long a temporary drive lives: it goes with its own scope, but outlasts a machine that
 * merely borrows it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "sim/SimMachine.h"

namespace {

TEST(SimClockTest, AdvancesAcrossMidnightAndRollsTheDate) {
  struct Row {
    uint16_t year;
    uint8_t month, day;
    uint32_t seconds;
    uint8_t hours, minutes, secs;
    uint16_t toYear;
    uint8_t toMonth, toDay;
  };
  // Each row starts at 23:59:30.50 on the date given.
  const Row rows[] = {
      {1995, 6, 14, 10, 23, 59, 40, 1995, 6, 14},
      {1995, 6, 14, 30, 0, 0, 0, 1995, 6, 15},
      {1995, 6, 30, 90, 0, 1, 0, 1995, 7, 1},
      {1995, 12, 31, 30, 0, 0, 0, 1996, 1, 1},
      {1996, 2, 28, 30, 0, 0, 0, 1996, 2, 29},
      {1995, 2, 28, 30, 0, 0, 0, 1995, 3, 1},
      {1900, 2, 28, 30, 0, 0, 0, 1900, 3, 1},
      {2000, 2, 28, 30, 0, 0, 0, 2000, 2, 29},
      {1995, 6, 14, 2 * 86400 + 30, 0, 0, 0, 1995, 6, 17},
  };
  for (const Row& row : rows) {
    sim::SimClock clock;
    clock.setDate(row.year, row.month, row.day);
    clock.set(23, 59, 30, 50);
    // The longest row crosses three midnights: 30 seconds finish June 14, and two full days of
    // 86400 seconds then lead to 0:00:00 on June 17.
    clock.advanceSeconds(row.seconds);
    pc::TimeOfDay t = clock.timeOfDay();
    pc::DosDate d = clock.date();
    // The unary plus widens a uint8_t to int; without it the stream would print the value as a
    // character.
    SCOPED_TRACE(::testing::Message()
                 << row.year << "-" << +row.month << "-" << +row.day << " +" << row.seconds);
    EXPECT_EQ(+t.hours, +row.hours);
    EXPECT_EQ(+t.minutes, +row.minutes);
    EXPECT_EQ(+t.seconds, +row.secs);
    EXPECT_EQ(+t.hundredths, 50);
    EXPECT_EQ(d.year, row.toYear);
    EXPECT_EQ(+d.month, +row.toMonth);
    EXPECT_EQ(+d.day, +row.toDay);
  }
}

TEST(SimClockTest, HundredthsCarryIntoSeconds) {
  sim::SimClock clock;
  clock.set(10, 0, 59, 95);
  // 95 + 7 = 102 hundredths leaves 2 and carries a second; 59 + 1 then carries into the minute.
  clock.advanceHundredths(7);
  pc::TimeOfDay t = clock.timeOfDay();
  EXPECT_EQ(+t.minutes, 1);
  EXPECT_EQ(+t.seconds, 0);
  EXPECT_EQ(+t.hundredths, 2);
}

TEST(ScriptedKeyboardTest, HandsOutKeysThenAsksWhenEmpty) {
  sim::ScriptedKeyboard keys;
  keys.pushText("hi");
  keys.pushExtended(0x48);
  int polls = 0;
  // The hook runs inside a read that finds the queue empty, and that same read returns whatever
  // the hook pushed.
  keys.whenEmpty = [&] {
    if (++polls == 3) {
      keys.pushKey("\x1b");
    }
  };
  EXPECT_EQ(keys.readKey(), "h");
  EXPECT_EQ(keys.readKey(), "i");
  // The explicit length keeps the leading NUL, at which a plain literal would end as an empty
  // string.
  EXPECT_EQ(keys.readKey(), std::string("\0\x48", 2));
  EXPECT_EQ(keys.readKey(), "");
  EXPECT_EQ(keys.readKey(), "");
  EXPECT_EQ(keys.readKey(), "\x1b"); // pushed by the third empty poll
  EXPECT_EQ(polls, 3);
}

TEST(SimMachineTest, DosSeesTheMachinesDevices) {
  sim::SimMachine m(" 3");
  m.clock.set(12, 34, 56, 78);
  m.keyboard.pushText("x");
  EXPECT_EQ(m.pc.dos.commandTail(), " 3");
  EXPECT_EQ(+m.dos.timeOfDay().minutes, 34);
  EXPECT_EQ(m.dos.readKey(), "x");
  m.dos.writePlain("notice\r\n");
  EXPECT_EQ(m.plainScreen.bytes(), "notice\r\n");
  EXPECT_EQ(m.dos.hostPath("X.DAT"), m.drive.hostPath("X.DAT"));
  std::string root = m.drive.path();
  {
    sim::TempDrive other;
    // The path is copied out because it is checked after the drive has gone; the file makes the
    // removal deal with a directory that isn't empty.
    root = other.path();
    other.writeFile("a", "b");
  }
  EXPECT_FALSE(std::filesystem::exists(root)) << "TempDrive left " << root;
}

// The fuzzers run machine after machine on one drive, emptied in between.
TEST(SimMachineTest, MachinesShareADriveTheirOwnerEmpties) {
  sim::TempDrive drive;
  {
    sim::SimMachine first(drive, " 1");
    EXPECT_EQ(first.dos.commandTail(), " 1");
    const pc::FileNumber file = first.dos.open("NEW.TXT", pc::OpenMode::Output);
    first.dos.write(file, "kept");
    first.dos.close(file);
    // A nested directory makes clear() remove a tree and not just plain files.
    first.drive.makeDirectory("DIR/SUB");
  }
  EXPECT_EQ(drive.readFile("NEW.TXT"), "kept") << "a machine removed its owner's drive";
  drive.clear();
  EXPECT_TRUE(std::filesystem::is_directory(drive.path()));
  EXPECT_TRUE(std::filesystem::is_empty(drive.path()));
  sim::SimMachine second(drive, "");
  EXPECT_FALSE(second.drive.exists("NEW.TXT"));
  EXPECT_EQ(second.dos.hostPath("X.DAT"), drive.hostPath("X.DAT"));
}

} // namespace
