/*
 * Checks that start-up turns the command tail and the host's files into the right door state, and
 * that it ends in an orderly way when they are of no use. Two tests call readChannelNumber
 * directly. The others build a Startup, which writes a BBS described in a few text lines onto a
 * simulated PC's drive, then start the door and compare its state, files and console output with
 * what is expected. Startup.run goes through start-up alone, Startup.runDoor through the whole
 * door, and both depend on the clock and host files that the constructor has put in place.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "chat/ExitDoor.h"
#include "fixture/BbsDescription.h"
#include "fixture/BbsWriter.h"
#include "host/ChannelNumber.h"
#include "host/DoorStartup.h"
#include "host/NodeRecord.h"
#include "pc/DosError.h"
#include "state/EndRequest.h"
#include "state/UserRecord.h"
#include "support/SimDoor.h"

namespace door {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSeparator = "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-";

// Channels 0 and 1 with caller 1 on both; every other setting is the fixture's default.
constexpr const char* kSmallBbs = "main channels=4 idle=300\n"
                                  "node 0 user=1\n"
                                  "node 1 speed=38400 user=1\n"
                                  "user 1\n";

// One door on a fresh simulated PC started with `tail`, on host files made by the fixture.
struct Startup {
  // The SimDoor must exist first, since the clock, the door state and the drive that the body
  // fills all belong to it.
  explicit Startup(const std::string& tail = "", const std::string& description = kSmallBbs)
      : sim(std::make_unique<support::SimDoor>(tail, pc::Int14Driver::Fossil)) {
    // generalReport and the bbs.log line spell out this date and time, and the minutes-left figure
    // is counted from it, so a change here must be made there too.
    sim->machine.clock.setDate(2026, 12, 23);
    sim->machine.clock.set(10, 30, 0, 0);
    sim->door.state.chatStartMinute = 10 * 60 + 30; // as runDoor takes it before start-up
    fixture::writeBbs(fixture::parseDescription(description), sim->machine.drive.path());
  }

  // Runs start-up alone: the exit status when it ended the program, else nothing.
  std::optional<int> run() {
    // Two nested try blocks are needed: exitDoor runs inside the inner handler, and a ProgramEnd
    // thrown there can't be caught by a sibling handler of the same try, only by the one outside.
    try {
      try {
        doorStartup(sim->door);
      } catch (const EndRequest&) {
        exitDoor(sim->door); // the end start-up asks for
      }
    } catch (const pc::ProgramEnd& end) {
      return end.status;
    }
    return std::nullopt;
  }
  // Runs the whole door; the operator's ESC ends a chat that begins.
  int runDoor() {
    // Written on each run, so a test that compares the drive before and after must write the same
    // file before its first snapshot or allow for a new name.
    sim->machine.drive.writeFile("GM_DT10.cfg", support::kPlainChatConfig);
    // The key is pushed whenever the keyboard runs dry, not once, so a chat that waits for input
    // can't hang the test. The lambda keeps the address of this Startup, which therefore must stay
    // where it is while the door runs.
    sim->machine.keyboard.whenEmpty = [this] { sim->machine.keyboard.pushKey("\x1b"); };
    return sim->run();
  }
  std::string file(const std::string& name) const { return sim->machine.drive.readFile(name); }
  DoorState& state() { return sim->door.state; }

  std::unique_ptr<support::SimDoor> sim;
};

// Each entry joins path and size, so a file that grows from 10 to 12 bytes drops its old entry and
// gains a new one. Contents are not compared.
std::set<std::string> filesUnder(const std::string& root) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    names.insert(entry.path().string() + " " +
                 (entry.is_regular_file() ? std::to_string(entry.file_size()) : "dir"));
  return names;
}

// The expected GM_DT10.err after one failure: time stamp, message, error number and separator,
// with DOS line ends. It must match byte for byte, odd capitals included.
std::string generalReport(int number) {
  return std::string("12-23-2026    10:30:00\r\n"
                     "An error has occurred. Please report the following error number\r\n"
                     "to QuIlLoN DrAkE gravelmoth@bbs.local so that It can be fixed:  ") +
         std::to_string(number) + "\r\n" + kSeparator + "\r\n";
}

TEST(ChannelNumber, NumberAtTheStartOfTheTail) {
  struct Case {
    const char* tail;
    int16_t channel;
  };
  // Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4, but 2.50001 is past the tie and
  // gives 3. Blanks and tabs in front are skipped, and reading stops at the first character that
  // can't continue the number, so "1E3" and "1.2.3" both give 1. With no digits at all the result
  // is 0.
  const Case cases[] = {
      {"", 0},
      {"64", 64},
      {"65", 65},
      {"-1", -1},
      {"2.5", 2},
      {"3.5", 4},
      {"0.5", 0},
      {"1.5", 2},
      {"2.51", 3},
      {"2.5000", 2},
      {"2.50001", 3},
      {"2.49999", 2},
      {"-0.5", 0},
      {"-1.5", -2},
      {"-2.5", -2},
      {".5", 0},
      {".51", 1},
      {"7 abc", 7},
      {"  +12", 12},
      {"\t 9", 9},
      {"abc", 0},
      {"-", 0},
      {"1E3", 1},
      {"1 2", 1},
      {"1.2.3", 1},
      {"0064", 64},
      {"00000000000000003", 3},
      {"32767", 32767},
      {"-32768", -32768},
      {"32766.5", 32766},
      {"-32768.5", -32768},
      {"32767.4", 32767},
  };
  for (const Case& c : cases)
    EXPECT_EQ(readChannelNumber(c.tail), c.channel) << '"' << c.tail << '"';
}

// The range applies to the rounded value. 32767.5 is a tie that goes to the even 32768 and
// overflows, while 32767.4 in the test above still fits; likewise -32768.51 becomes -32769, but
// -32768.5 stays at -32768.
TEST(ChannelNumber, NearestIntegerOutside16BitsIsAnOverflow) {
  for (const char* tail :
       {"40000", "32768", "32767.5", "-32769", "-32768.51", "99999999999999999999999", "1234567"}) {
    try {
      readChannelNumber(tail);
      // Reached only when nothing was thrown. It records the failure without leaving the loop, so
      // the remaining tails are still tried.
      ADD_FAILURE() << tail << " read without overflow";
    } catch (const pc::DosError& error) {
      EXPECT_EQ(error.number(), 6) << tail;
    }
  }
}

// The description has a node record for each channel the tails round to, such as node 4 for "3.5",
// because start-up has to find a caller there to run to its end.
TEST(DoorStartup, ChannelFromTheCommandTail) {
  const std::string bbs = "main channels=64\n"
                          "channel 7 base=0x3F8 irq=4\n" // no UART at the default base 0
                          "node 0 user=1\nnode 2 user=1\nnode 4 user=1\nnode 7 user=1\n"
                          "node 12 user=1\nnode 64 user=1\nuser 1\n";
  struct Case {
    const char* tail;
    int16_t channel;
  };
  for (const Case c : {Case{"", 0}, Case{"64", 64}, Case{"2.5", 2}, Case{"3.5", 4},
                       Case{"7 abc", 7}, Case{"  +12", 12}}) {
    Startup startup(c.tail, bbs);
    EXPECT_EQ(startup.run(), std::nullopt) << c.tail;
    EXPECT_EQ(startup.state().channel, c.channel) << c.tail;
    EXPECT_EQ(startup.state().crText, "\r") << c.tail << ": start-up ran to its end";
  }
}

TEST(DoorStartup, ChannelOutsideZeroTo64EndsAtOnceAndSilently) {
  // "-0.51" rounds to -1 and is refused, whereas "-0.5" would round to 0, a valid channel.
  for (const char* tail : {"65", "-1", "-0.51", "1000"}) {
    Startup startup(tail);
    // runDoor writes this same file again. Having it in place before the snapshot keeps it from
    // looking like something the door wrote.
    startup.sim->machine.drive.writeFile("GM_DT10.cfg", support::kPlainChatConfig);
    const auto before = filesUnder(startup.sim->machine.drive.path());
    EXPECT_EQ(startup.runDoor(), 0) << tail;
    EXPECT_EQ(filesUnder(startup.sim->machine.drive.path()), before) << tail << ": nothing written";
    EXPECT_EQ(startup.sim->machine.console.bytes(), "") << tail;
    EXPECT_EQ(startup.sim->machine.plainScreen.bytes(), "") << tail;
  }
}

TEST(DoorStartup, DirectoryTextsFromSyspaths) {
  struct Case {
    const char* pathsLine; // none: syspaths.cfg left empty
    std::string dataDir, controlDir;
  };
  const Case cases[] = {
      {"", "", ""},
      {"paths data=\"\" control=\"\"", "\\", "\\"}, // 40 spaces: the root of the drive
      {"paths data=DATA\\ control=CTRL", "DATA\\\\", "CTRL\\"},
      {"paths data=\"C:\\BBS\\DATA\" control=\"\\CTRL\\\"", "C:\\BBS\\DATA\\", "\\CTRL\\\\"},
  };
  for (const Case& c : cases) {
    Startup startup("1", std::string(kSmallBbs) + c.pathsLine + "\n");
    EXPECT_EQ(startup.run(), std::nullopt) << c.pathsLine;
    EXPECT_EQ(startup.state().dataDir, c.dataDir) << c.pathsLine;
    EXPECT_EQ(startup.state().controlDir, c.controlDir) << c.pathsLine;
    // These two checks show that the texts also work as paths, doubled backslash included.
    EXPECT_EQ(startup.state().userRecordNumber, 1) << c.pathsLine << ": found the node record";
    EXPECT_EQ(startup.sim->door.user.graphicsMode, 1) << c.pathsLine << ": found the user record";
  }
}

TEST(DoorStartup, MissingSyspathsAndMainConfigAreCreatedEmpty) {
  Startup startup("", "raw syspaths.cfg absent\nraw MAIN.CFG absent\n"
                      "raw control.dat absent\nraw userfile.dat absent\n");
  // A status instead of nothing means that start-up ended the program.
  EXPECT_EQ(startup.run(), 0) << "the default node record names user 0: exitDoor";
  EXPECT_EQ(startup.file("syspaths.cfg"), "");
  EXPECT_EQ(startup.file("MAIN.CFG"), "");
  EXPECT_EQ(startup.state().dataDir, "");
  EXPECT_EQ(startup.state().controlDir, "");
  const MainConfig& config = startup.sim->door.mainConfig;
  EXPECT_EQ(config.channelCount, 4);
  EXPECT_EQ(config.idleLimit, 90);
  EXPECT_EQ(config.multitasker, 0);
  // The name is 40 zero bytes, not spaces, when there is no MAIN.CFG to read it from.
  EXPECT_EQ(config.sysopName, std::string(40, '\0'));
  EXPECT_EQ(startup.state().portKind, PortKind::Uart);
  std::string defaults;
  // Five default records in a row, as many as channels 0 to 4.
  for (int i = 0; i < 5; ++i)
    defaults += defaultNodeRecord();
  EXPECT_EQ(startup.file("control.dat"), defaults);
  EXPECT_EQ(startup.file("userfile.dat"), "");
  EXPECT_EQ(startup.file("GM_DT10.TMP"), " 0\r\n");
  EXPECT_EQ(startup.sim->machine.console.bytes(),
            "DuPlExTaLk. A Gravelmoth Release by QuIlLoN DrAkE.");
}

TEST(DoorStartup, MainConfigCorrectionsStayInMemory) {
  struct Case {
    const char* mainLine;
    int16_t channelCount;
    int32_t idleLimit;
    PortKind portKind;
  };
  // Channel counts 0, 65 and -1 fall back to 4, and idle limits below 90 are raised to 90, so 90
  // itself stays. An unknown port kind gives Uart. A mainLine may hold a second line that cuts the
  // file short: at 84 bytes idleLimit is complete and 300 survives, but the 9 channels don't come
  // through and the count is 4.
  const Case cases[] = {
      {"main channels=0 idle=30", 4, 90, PortKind::Uart},
      {"main channels=65 idle=90 port=fossil", 4, 90, PortKind::Fossil},
      {"main channels=64 idle=600 port=ext", 64, 600, PortKind::ExtInt14},
      {"main channels=-1 idle=-5 port=7", 4, 90, PortKind::Uart},
      {"main channels=1 idle=89\nraw MAIN.CFG size=100", 4, 90, PortKind::Uart},
      // Cut inside idleLimit: only its low byte, 44 of 300, is left.
      {"main channels=9 idle=300\nraw MAIN.CFG size=81", 4, 90, PortKind::Uart},
      {"main channels=9 idle=300\nraw MAIN.CFG size=84", 4, 300, PortKind::Uart},
  };
  for (const Case& c : cases) {
    Startup startup("1", std::string(c.mainLine) + "\nnode 1 user=1\nuser 1\n");
    const std::string before = startup.file("MAIN.CFG");
    EXPECT_EQ(startup.run(), std::nullopt) << c.mainLine;
    EXPECT_EQ(startup.sim->door.mainConfig.channelCount, c.channelCount) << c.mainLine;
    EXPECT_EQ(startup.sim->door.mainConfig.idleLimit, c.idleLimit) << c.mainLine;
    EXPECT_EQ(startup.state().portKind, c.portKind) << c.mainLine;
    EXPECT_EQ(startup.file("MAIN.CFG"), before) << c.mainLine << ": never written";
  }
}

TEST(DoorStartup, TerminalSettingsFromTheFirstUserRead) {
  struct Case {
    const char* tail;
    int32_t speed;
    int16_t graphics;
    int color;
    bool localMode;
    int16_t graphicsMode;
    std::string colorText;
  };
  // Local mode lowers graphics 3 to 2 and leaves the other values alone, even -4. The color text
  // is byte 3 and one character: the digit for 0 to 9, above that the color plus 55, so 14 gives
  // 69, 'E', and 200 gives 255, the last value a byte holds. "\003" is written with three octal
  // digits where a digit follows, since "\30" would be read as a single character.
  const Case cases[] = {
      {"1", 0, 3, 14, true, 2, "\3E"}, // speed 0 on a line: local, so no raw codes
      {"1", 0, 1, 14, true, 1, "\3E"},
      {"1", 0, 2, 9, true, 2, "\0039"},
      {"1", 38400, 3, 200, false, 3, "\3\xFF"},
      {"1", 38400, 1, 0, false, 1, "\0030"},
      {"0", 38400, 3, 14, true, 2, "\3E"}, // channel 0 stays local whatever its speed
      {"1", 38400, 0, 250, false, 0, ""},  // no color code for a plain-text caller
      {"1", 0, 0, 0, true, 0, ""},
      {"1", 0, -4, 7, true, -4, "\0037"},
  };
  for (const Case& c : cases) {
    const std::string bbs = "node " + std::string(c.tail) + " speed=" + std::to_string(c.speed) +
                            " user=1\nuser 1 page=-3 graphics=" + std::to_string(c.graphics) +
                            " color=" + std::to_string(c.color) + "\n";
    Startup startup(c.tail, bbs);
    ASSERT_EQ(startup.run(), std::nullopt) << bbs;
    EXPECT_EQ(startup.state().localMode, c.localMode) << bbs;
    EXPECT_EQ(startup.state().graphicsMode, c.graphicsMode) << bbs;
    EXPECT_EQ(startup.state().userColorText, c.colorText) << bbs;
    // A negative page length is taken over as it stands.
    EXPECT_EQ(startup.state().pageLength, -3) << bbs;
  }
}

// Failures of start-up reach the general trap: reported, logged, and the door still ends
// through exitDoor with the minutes written; what the host owns is left as it was.
TEST(DoorStartup, FailuresReachTheGeneralTrap) {
  struct Case {
    const char* tail;
    std::string description;
    int errorNumber;
    // Host path of the log to check; nullptr leaves that check out.
    const char* logFile;
  };
  // Color 201 is the first that fails, as 201 + 55 = 256 no longer fits a byte. In the third case
  // the data directory is already known when control.dat fails, so the log line lands in DATA; in
  // the first two it goes to the drive's root.
  const Case cases[] = {
      {"40000", kSmallBbs, 6, "bbs.log"},
      {"1", "node 1 user=1\nuser 1 graphics=1 color=201\n", 5, "bbs.log"},
      {"1", "paths data=DATA\\ control=CTRL\\\nnode 1 user=1\nuser 1\nraw control.dat absent\n", 76,
       "DATA/bbs.log"}, // control.dat's directory removed below
      {"1", "node 1 user=1\nuser 1\nraw syspaths.cfg size=130\n", 64,
       nullptr}, // the control path holds zero bytes
  };
  for (const Case& c : cases) {
    Startup startup(c.tail, c.description);
    // Must come before the snapshot, or the removed directory would count as a change made by the
    // door.
    if (c.errorNumber == 76)
      fs::remove_all(startup.sim->machine.drive.hostPath("CTRL"));
    const auto before = filesUnder(startup.sim->machine.drive.path());
    EXPECT_EQ(startup.runDoor(), 0) << c.errorNumber;
    EXPECT_EQ(startup.file("GM_DT10.err"), generalReport(c.errorNumber));
    EXPECT_EQ(startup.file("GM_DT10.TMP"), " 0\r\n") << c.errorNumber;
    EXPECT_EQ(startup.sim->machine.console.bytes(), "") << "no chat output " << c.errorNumber;
    if (c.logFile != nullptr) {
      EXPECT_EQ(startup.file(c.logFile),
                "CH " + std::to_string(startup.state().channel) +
                    " 10:30:00....An error has occurred in DuPlExTaLk! Read GM_DT10.ERR.\r\n")
          << c.errorNumber;
    }
    auto after = filesUnder(startup.sim->machine.drive.path());
    // Only entries from before the run are looked up, so the new report, log and minutes files are
    // allowed, while a host file that vanished or changed size is not.
    for (const auto& name : before)
      EXPECT_EQ(after.count(name), 1u) << name << " changed (error " << c.errorNumber << ")";
  }
}

TEST(DoorStartup, WholeStartupFromTheCommandTailToTheMinutesLeft) {
  // Neighbouring nodes and users carry different values, so reading a record one place off would
  // show. The tail has a leading blank and a closing carriage return around the 3.
  Startup startup(" 3\r", "sysop Jane Sysop\n"
                          "main channels=8 idle=300 port=fossil multitasker=1\n"
                          "paths data=DATA control=CTRL\n"
                          "node 2 speed=2400 user=1 logon=100 date=261201\n"
                          "node 3 speed=38400 user=2 logon=600 date=261223\n"
                          "node 4 speed=9600 user=3 logon=900 date=261204\n"
                          "user 1\n"
                          "user 2 name=\"Carol Caller\" page=20 graphics=3 color=14 daily=90 "
                          "used=25 lastcall=261222\n"
                          "user 3\n");
  const std::string usersBefore = startup.file("DATA/userfile.dat");
  const std::string nodesBefore = startup.file("CTRL/control.dat");
  ASSERT_EQ(startup.run(), std::nullopt);

  const DoorState& state = startup.state();
  EXPECT_EQ(state.channel, 3);
  EXPECT_EQ(state.dataDir, "DATA\\");
  EXPECT_EQ(state.controlDir, "CTRL\\");
  EXPECT_EQ(state.portKind, PortKind::Fossil);
  EXPECT_EQ(startup.sim->door.mainConfig.sysopName.substr(0, 10), "Jane Sysop");
  EXPECT_EQ(startup.sim->door.mainConfig.multitasker, 1);
  EXPECT_EQ(state.userRecordNumber, 2);
  EXPECT_EQ(state.logonMinute, 600);
  EXPECT_EQ(state.nodeDate, "261223");
  EXPECT_FALSE(state.localMode);
  EXPECT_EQ(state.graphicsMode, 3);
  EXPECT_EQ(state.pageLength, 20);
  EXPECT_EQ(state.userColorText, "\3E");
  EXPECT_EQ(startup.sim->door.user.userName.substr(0, 12), "Carol Caller");
  // The last call, 261222, is not the node's date, 261223, so the 25 used minutes are dropped and
  // all 90 are available. Logon was at minute 600 and it is now 630, which leaves 90 - 30 = 60.
  EXPECT_EQ(state.minutesAvailable, 90) << "a new day: nothing used yet";
  EXPECT_EQ(state.minutesLeft, 60) << "logged on at 10:00, now 10:30";
  EXPECT_EQ(state.creditMinutes, 0);
  EXPECT_EQ(state.crText, "\r");
  EXPECT_EQ(state.lfText, "\n");
  EXPECT_EQ(state.escText, "\x1b");

  EXPECT_EQ(startup.file("CTRL/control.dat"), nodesBefore);
  std::string usersAfter = usersBefore;
  // User 2 is the second record, hence one record length in. Clearing a single byte is enough
  // because 25 fits in the low byte, which comes first, and the high byte is already 0.
  usersAfter[kUserRecordLength + kMinutesUsedTodayOffset] = 0;
  EXPECT_EQ(startup.file("DATA/userfile.dat"), usersAfter) << "only minutesUsedToday changed";
  pc::Dos& dos = startup.sim->machine.dos;
  // A host file left open by start-up would show up here as a second open number.
  for (pc::FileNumber file = 1; file <= 8; ++file)
    EXPECT_EQ(dos.isOpen(file), file == state.localConsole) << "only CONS: stays open";
  EXPECT_EQ(startup.sim->machine.console.bytes(), "") << "start-up shows nothing";
}

} // namespace
} // namespace door
