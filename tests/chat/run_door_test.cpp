/*
 * Runs the door on a simulated machine and checks what it leaves behind: the exit status, the
 * screen bytes and the files on the simulated drive. Most tests fill the drive, clock and keyboard
 * first, call run() and then read the results. Two tests skip start-up and call trapFailure
 * directly, so they set the state it needs by hand and expect it to leave by throwing ProgramEnd.
 */
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "chat/TrapFailure.h"
#include "fixture/BbsDescription.h"
#include "fixture/BbsWriter.h"
#include "support/SimDoor.h"

namespace {

constexpr const char* kSeparator = "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-";

struct RunDoorTest : ::testing::Test {
  void SetUp() override {
    // The expected reports hold this date and time literally, so both must be set before the door
    // runs.
    sim.machine.clock.setDate(2026, 12, 23);
    sim.machine.clock.set(14, 5, 9, 0);
  }
  std::string file(const std::string& name) { return sim.machine.drive.readFile(name); }
  // Host files with caller 1 on the local console, so that start-up reaches the chat.
  void writeLocalBbs() {
    fixture::writeBbs(fixture::parseDescription("node 0\nuser 1\n"), sim.machine.drive.path());
  }

  support::SimDoor sim;
};

TEST_F(RunDoorTest, MissingConfigIsReportedLoggedAndEndsWithStatusZero) {
  EXPECT_EQ(sim.run(), 0);
  EXPECT_EQ(sim.machine.plainScreen.bytes(),
            "An error occured while reading the config file. Either it isn't in your\r\n"
            "main VBBS directory, or it is in the wrong format.\r\n");
  EXPECT_EQ(
      file("GM_DT10.err"),
      std::string("12-23-2026    14:05:09\r\n"
                  "An error occured while reading the config file. Either it isn't in your\r\n"
                  "main VBBS directory, or it is in the wrong format.\r\n") +
          kSeparator + "\r\n");
  EXPECT_EQ(file("bbs.log"),
            "CH 0 14:05:09...There was an error with the config file. GM_DT10.CFG should be in "
            "your\r\n"
            "CH 0 Main VBBS directory.\r\n");
  EXPECT_EQ(file("GM_DT10.TMP"), " 0\r\n");
  EXPECT_EQ(sim.machine.console.bytes(), "") << "nothing reaches the screen through CONS:";
}

TEST_F(RunDoorTest, TwoReportsAppendTwoBlocks) {
  EXPECT_EQ(sim.run(), 0);
  support::SimDoor second;
  // The second door has its own drive, so the first report is copied there to give the run
  // something to append to. Only sizes are compared, because SetUp does not set this door's clock
  // and the stamps may differ in text though not in width.
  second.machine.drive.writeFile("GM_DT10.err", file("GM_DT10.err"));
  EXPECT_EQ(second.run(), 0);
  const std::string err = second.machine.drive.readFile("GM_DT10.err");
  EXPECT_EQ(err.size(), 2 * file("GM_DT10.err").size());
}

TEST_F(RunDoorTest, EscEndsTheChatAndRecordsTheMinutes) {
  writeLocalBbs();
  sim.machine.drive.writeFile("GM_DT10.cfg", support::kPlainChatConfig);
  sim.machine.keyboard.pushText("hi");
  sim.machine.keyboard.pushKey("\x1b");
  EXPECT_EQ(sim.run(), 0);
  EXPECT_EQ(file("GM_DT10.TMP"), " 0\r\n");
  const std::string console = sim.machine.console.bytes();
  EXPECT_NE(console.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(console.find("\r\nDuPlExTaLk. A Gravelmoth Release by QuIlLoN DrAkE.\r\n"),
            std::string::npos);
  // No error file means that the run ended through ESC and not through a trap.
  EXPECT_FALSE(sim.machine.drive.exists("GM_DT10.err"));
}

TEST_F(RunDoorTest, ChatAcrossMidnightCountsTheMinutes) {
  writeLocalBbs();
  sim.machine.drive.writeFile("GM_DT10.cfg", support::kPlainChatConfig);
  sim.machine.clock.set(23, 58, 0, 0);
  // The clock jumps only once the keyboard is found empty, when the chat has already begun. From
  // 23:58 to 0:03 is 2 + 3 = 5 minutes, where a plain subtraction would give 3 - 1438 = -1435.
  sim.machine.keyboard.whenEmpty = [&] {
    sim.machine.clock.set(0, 3, 0, 0);
    sim.machine.keyboard.pushKey("\x1b");
  };
  EXPECT_EQ(sim.run(), 0);
  EXPECT_EQ(file("GM_DT10.TMP"), " 5\r\n");
  EXPECT_EQ(sim.door.state.creditMinutes, 5);
}

TEST_F(RunDoorTest, GeneralFailureReportsTheNumberOnItsChannel) {
  sim.door.state.channel = 3;
  // This is the minute the clock shows, 845, so the minutes written at the end come to 0.
  sim.door.state.chatStartMinute = 14 * 60 + 5;
  sim.door.trapInForce = door::Trap::General;
  // The exception is caught by hand because its status is checked too; FAIL covers a trap that
  // returns normally.
  try {
    door::trapFailure(sim.door, 53);
    FAIL() << "the trap returned";
  } catch (const pc::ProgramEnd& end) {
    EXPECT_EQ(end.status, 0);
  }
  EXPECT_EQ(sim.machine.plainScreen.bytes(),
            "An error has occurred. Please consult GM_DT10.ERR for more info.\r\n");
  EXPECT_EQ(file("GM_DT10.err"),
            std::string("12-23-2026    14:05:09\r\n"
                        "An error has occurred. Please report the following error number\r\n"
                        "to QuIlLoN DrAkE gravelmoth@bbs.local so that It can be fixed:  53\r\n") +
                kSeparator + "\r\n");
  EXPECT_EQ(file("bbs.log"),
            "CH 3 14:05:09....An error has occurred in DuPlExTaLk! Read GM_DT10.ERR.\r\n");
  EXPECT_EQ(file("GM_DT10.TMP"), " 0\r\n");
}

// Running out of memory or of text space mid-chat is trapped like any DOS failure: its
// number is reported and the door still ends with status 0.
TEST_F(RunDoorTest, OutOfMemoryAndStringSpaceAreTrappedWithTheirNumbers) {
  struct Case {
    std::function<void()> fail;
    const char* numberText;
  };
  const Case cases[] = {
      {[] { throw std::bad_alloc(); }, "so that It can be fixed:  7\r\n"},
      {[] { throw std::length_error("text too long"); }, "so that It can be fixed:  14\r\n"},
  };
  for (const Case& c : cases) {
    support::SimDoor door;
    fixture::writeBbs(fixture::parseDescription("node 0\nuser 1\n"), door.machine.drive.path());
    door.machine.drive.writeFile("GM_DT10.cfg", support::kPlainChatConfig);
    // The hook throws from inside the door's own keyboard poll, so the failure starts in the
    // running chat and not in start-up.
    door.machine.keyboard.whenEmpty = c.fail;
    EXPECT_EQ(door.run(), 0) << c.numberText;
    EXPECT_NE(door.machine.drive.readFile("GM_DT10.err").find(c.numberText), std::string::npos)
        << c.numberText;
    EXPECT_TRUE(door.machine.drive.exists("GM_DT10.TMP"));
  }
}

TEST_F(RunDoorTest, LogGoesToTheDataDirectory) {
  sim.machine.drive.makeDirectory("DATA");
  // The trailing backslash lets the file name follow directly.
  sim.door.state.dataDir = "\\DATA\\";
  sim.door.trapInForce = door::Trap::General;
  EXPECT_THROW(door::trapFailure(sim.door, 57), pc::ProgramEnd);
  EXPECT_TRUE(sim.machine.drive.exists("DATA/bbs.log"));
  EXPECT_FALSE(sim.machine.drive.exists("bbs.log"));
}

// A trap whose own writing fails goes on with what it can still do and still ends
// with status 0; the failure is told on the plain screen, never trapped again.
TEST_F(RunDoorTest, TrapThatCannotWriteItsFilesStillEnds) {
  sim.machine.drive.makeDirectory("GM_DT10.err"); // an error file that cannot be opened
  sim.door.state.dataDir = "\\NOWHERE\\";         // a log directory that does not exist
  // No config file exists, so the run enters the trap by itself, and the TMP file shows that the
  // exit still did its part.
  EXPECT_EQ(sim.run(), 0);
  EXPECT_EQ(file("GM_DT10.TMP"), " 0\r\n");
  const std::string screen = sim.machine.plainScreen.bytes();
  EXPECT_NE(screen.find("while reporting an error"), std::string::npos) << screen;
}

TEST_F(RunDoorTest, ExitThatCannotWriteTheMinutesStillEnds) {
  // A directory under the file's name makes opening it for output fail.
  sim.machine.drive.makeDirectory("GM_DT10.TMP");
  EXPECT_EQ(sim.run(), 0);
  EXPECT_NE(sim.machine.plainScreen.bytes().find("while ending the door"), std::string::npos);
}

TEST_F(RunDoorTest, GarbageConfigNeverCrashes) {
  std::string garbage;
  // The fixed seed makes a failing input repeatable. It carries on from one length to the next, so
  // the inputs are not just longer copies of each other.
  uint32_t seed = 12345;
  for (int length = 0; length < 400; length += 7) {
    garbage.clear();
    for (int i = 0; i < length; ++i) {
      seed = seed * 1103515245u + 12345u;
      // The low bits of such a generator repeat quickly, so each byte comes from bits 16 to 23.
      garbage.push_back(static_cast<char>(seed >> 16));
    }
    support::SimDoor run;
    run.machine.drive.writeFile("GM_DT10.cfg", garbage);
    // Should some garbage be accepted as a config, this ESC ends the chat that would otherwise
    // wait for a key.
    run.machine.keyboard.whenEmpty = [&] { run.machine.keyboard.pushKey("\x1b"); };
    EXPECT_EQ(run.run(), 0);
    EXPECT_TRUE(run.machine.drive.exists("GM_DT10.TMP"));
  }
}

} // namespace
