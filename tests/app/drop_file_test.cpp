// The three drop files a Linux BBS writes, read into the call the door runs on: tables of
// fields per format, the loose spots of each format, and files that make no sense.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/dropfile/DropFile.h"
#include "app/dropfile/DropFileCaller.h"
#include "app/dropfile/DropFileHost.h"
#include "app/settings/StartRefused.h"
#include "host/NodeRecord.h"
#include "linux/port/LineSetting.h"
#include "state/MainConfig.h"
#include "state/UserRecord.h"
#include "support/DropFileText.h"
#include "support/Files.h"
#include "support/ScratchDir.h"
#include "support/StdinAs.h"

namespace {

namespace fs = std::filesystem;
using dropfiletext::crlfLines;
using dropfiletext::door32SysText;
using dropfiletext::doorSysText;
using dropfiletext::dorInfoText;
using lnx::DropFileCall;
using lnx::DropFileKind;
using testfiles::readFile;

// What a reader should make of one file. Rows are filled by position, and neighbours share types
// (two names, two flags, node and baud), so reordering fields here would swap values in the rows
// without a compile error.
struct Expected {
  std::string userName;
  std::string sysopName;
  bool local;
  bool ansi;
  int32_t minutesLeft;
  // Empty where the file gives no page length: the DOOR32.SYS and DORINFO rows, and the DOOR.SYS
  // of 20 lines.
  std::optional<int16_t> pageLength;
  int32_t node;
  int32_t baud;
};

// EXPECT rather than ASSERT, so one wrong field does not hide the others; the caller's
// SCOPED_TRACE tells which row failed.
void expectCall(const DropFileCall& call, const Expected& expected) {
  EXPECT_EQ(call.userName, expected.userName);
  EXPECT_EQ(call.sysopName, expected.sysopName);
  EXPECT_EQ(call.local, expected.local);
  EXPECT_EQ(call.ansi, expected.ansi);
  EXPECT_EQ(call.minutesLeft, expected.minutesLeft);
  EXPECT_EQ(call.pageLength, expected.pageLength);
  EXPECT_EQ(call.node, expected.node);
  EXPECT_EQ(call.baud, expected.baud);
}

TEST(DropFile, FieldsOfEachFormat) {
  struct Row {
    const char* name;
    DropFileCall call;
    Expected expected;
  };
  // The readers run while this array is being built, so a DropFileError from one row ends the test
  // before any row is compared.
  const Row rows[] = {
      {"DOOR32.SYS alias",
       lnx::readDoor32Sys(door32SysText()),
       {"Carol", "", false, true, 45, std::nullopt, 3, 38400}},
      {"DOOR32.SYS no alias: the real name",
       lnx::readDoor32Sys(door32SysText({.alias = ""})),
       {"Carol Caller", "", false, true, 45, std::nullopt, 3, 38400}},
      {"DOOR32.SYS local, ASCII",
       lnx::readDoor32Sys(door32SysText({.commType = "0", .handle = "-1", .emulation = "0"})),
       {"Carol", "", true, false, 45, std::nullopt, 3, 38400}},
      {"DOOR32.SYS Avatar is ANSI",
       lnx::readDoor32Sys(door32SysText({.emulation = "2"})),
       {"Carol", "", false, true, 45, std::nullopt, 3, 38400}},
      {"DOOR32.SYS without emulation and node lines",
       lnx::readDoor32Sys(crlfLines({"2", "5", "0", "BBS", "1", "Real Name", "", "10", "9"})),
       {"Real Name", "", false, true, 9, std::nullopt, 1, 0}},
      {"DOOR.SYS 52 lines",
       lnx::readDoorSys(doorSysText()),
       {"Dan Dialer", "Quinn Sysop", false, false, 33, 22, 2, 19200}},
      {"DOOR.SYS 20 lines (old)",
       lnx::readDoorSys(doorSysText({.lineCount = 20})),
       {"Dan Dialer", "", false, false, 33, std::nullopt, 2, 19200}},
      {"DOOR.SYS LF only, local",
       lnx::readDoorSys([] {
         std::string text = doorSysText({.comPort = "COM0:"});
         // Leaves bare LF line ends; the fields must come out as from the CRLF text, apart from
         // the COM0: that makes the call local.
         std::erase(text, '\r');
         return text;
       }()),
       {"Dan Dialer", "Quinn Sysop", true, false, 33, 22, 2, 19200}},
      {"DORINFO first and last",
       lnx::readDorInfo(dorInfoText(), 4),
       {"Erin Early", "Quinn Sysop", false, true, 12, std::nullopt, 4, 57600}},
      {"DORINFO whole name on the first line",
       lnx::readDorInfo(dorInfoText({.callerFirstName = "Erin Early", .callerLastName = ""})),
       {"Erin Early", "Quinn Sysop", false, true, 12, std::nullopt, 1, 57600}},
      {"DORINFO local, bare baud, no line 13",
       lnx::readDorInfo([] {
         const std::string text = dorInfoText({.comPort = "COM0", .baud = "0"});
         // Cuts the text at its last "-1", so the field there and what follows are gone. The baud
         // is a plain "0" without further words and still reads as 0.
         return text.substr(0, text.rfind("-1"));
       }()),
       {"Erin Early", "Quinn Sysop", true, true, 12, std::nullopt, 1, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    expectCall(row.call, row.expected);
  }
}

// The outer blanks go and the two inner ones stay. ESC becomes "?", while the printable "[2J"
// after it is kept. The 0x1A byte is the DOS end of file: the text behind it must not get the file
// refused.
TEST(DropFile, NamesWithSpacesAndControlsAndDosEndOfFile) {
  DropFileCall call =
      lnx::readDoor32Sys(door32SysText({.alias = "  Mary  Ann \x1b[2J "}) + "\x1a" + "garbage");
  EXPECT_EQ(call.userName, "Mary  Ann ?[2J");
}

// After DORINFO the accepted names have nothing, a digit, the letter A or two digits. Four digits,
// a letter followed by a digit, and a dash are refused.
TEST(DropFile, KindsByNameWithoutRegardToCase) {
  EXPECT_EQ(lnx::dropFileKindOf("door32.sys"), DropFileKind::Door32Sys);
  EXPECT_EQ(lnx::dropFileKindOf("DOOR.SYS"), DropFileKind::DoorSys);
  EXPECT_EQ(lnx::dropFileKindOf("dorinfo1.def"), DropFileKind::DorInfo);
  EXPECT_EQ(lnx::dropFileKindOf("DORINFOA.DEF"), DropFileKind::DorInfo);
  EXPECT_EQ(lnx::dropFileKindOf("DORINFO.DEF"), DropFileKind::DorInfo);
  EXPECT_EQ(lnx::dropFileKindOf("DORINFO10.DEF"), DropFileKind::DorInfo);
  // The whole name has to match, so "door.sys.bak" is no drop file though it begins like one, and
  // an empty name gives no kind rather than an error.
  for (const char* name : {"DOOR32.TXT", "DORINFO1234.DEF", "DORINFOG1.DEF", "DORINFO-.DEF",
                           "CHAIN.TXT", "door.sys.bak", ""})
    EXPECT_EQ(lnx::dropFileKindOf(name), std::nullopt) << name;
}

TEST(DropFile, FilesThatMakeNoSenseAreRefusedNamingTheLine) {
  struct Row {
    const char* name;
    DropFileKind kind;
    std::string text;
    // Text the error message must contain: the line at which the reader gave up.
    const char* names;
  };
  const Row rows[] = {
      {"empty DOOR32.SYS", DropFileKind::Door32Sys, "", "line 1"},
      {"comm type 7", DropFileKind::Door32Sys, door32SysText({.commType = "7", .alias = "A"}),
       "line 1"},
      {"a word for the handle", DropFileKind::Door32Sys,
       door32SysText({.handle = "five", .alias = "A"}), "line 2"},
      {"no name at all", DropFileKind::Door32Sys,
       crlfLines({"2", "5", "0", "BBS", "1", "", "", "10", "9"}), "line 7"},
      {"DOOR32.SYS cut at line 8", DropFileKind::Door32Sys,
       crlfLines({"2", "5", "0", "BBS", "1", "A", "B", "10"}), "line 9"},
      {"DOOR.SYS without COM", DropFileKind::DoorSys, door32SysText(), "line 1"},
      {"DOOR.SYS cut short", DropFileKind::DoorSys, doorSysText({.lineCount = 18}), "line 19"},
      {"DORINFO with a DOOR.SYS inside", DropFileKind::DorInfo, doorSysText(), "line 4"},
      {"DORINFO emulation 5", DropFileKind::DorInfo,
       crlfLines({"B", "Q", "S", "COM1", "300", "0", "E", "F", "L", "5", "1", "1"}), "line 10"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      // The returned call is dropped: these rows are about the throw alone.
      if (row.kind == DropFileKind::Door32Sys)
        lnx::readDoor32Sys(row.text);
      else if (row.kind == DropFileKind::DoorSys)
        lnx::readDoorSys(row.text);
      else
        lnx::readDorInfo(row.text);
      // Reached only if the reader returned. The failure is recorded and the loop goes on to the
      // next row; an exception of another type is not caught here and fails the whole test.
      ADD_FAILURE() << "accepted";
    } catch (const lnx::DropFileError& error) {
      EXPECT_NE(std::string(error.what()).find(row.names), std::string::npos) << error.what();
    }
  }
}

// What the BBS names as a drop file is read only when it is a plain file: a FIFO would
// hang the door and a device be read from (or woken) by it.
TEST(DropFile, OnlyARegularFileIsRead) {
  const fs::path dir = testfiles::makeScratchDir("dropfile_kind");
  ASSERT_FALSE(dir.empty());
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_directory(dir / "directory");
  // "fifo" and "directory" are relative, so the links resolve them from the directory they lie in,
  // which is the scratch directory, whatever the test's working directory.
  for (const char* target : {"/dev/null", "/dev/zero", "fifo", "directory"}) {
    SCOPED_TRACE(target);
    const fs::path dropFile = dir / "DOOR32.SYS";
    // Removes the link of the pass before, not its target; create_symlink would throw on an
    // existing name. On the first pass there is nothing to remove, which is no error.
    fs::remove(dropFile);
    fs::create_symlink(target, dropFile);
    try {
      lnx::readDropFile(dropFile.string());
      ADD_FAILURE() << "read";
    } catch (const lnx::DropFileError& error) {
      EXPECT_NE(std::string(error.what()).find("is not a regular file"), std::string::npos)
          << error.what();
    }
  }
  testfiles::removeScratchDir(dir);
}

// A line the door cannot use is quoted short and escaped: a drop file that is a link to
// another file of the door's user does not print that file's lines, nor their controls.
TEST(DropFile, ALineIsQuotedShortAndEscaped) {
  const struct {
    std::string line;
    const char* quoted;
  } rows[] = {
      {"two", "\"two\""},
      {"\x1b[2Jx\xc3\xa9", "\"\\x1B[2Jx\\xC3\\xA9\""},
      {"secret " + std::string(60, 's') + "TAIL",
       "\"secret sssssssssssssssssssssssssssssssss...\""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.quoted);
    try {
      lnx::readDoor32Sys(crlfLines({row.line, "5", "0", "BBS", "1", "A", "B", "10", "9"}));
      ADD_FAILURE() << "accepted";
    } catch (const lnx::DropFileError& error) {
      const std::string what = error.what();
      EXPECT_NE(what.find(row.quoted), std::string::npos) << what;
      // TAIL stands behind the cut, so finding it would mean that the message carries the whole
      // line.
      EXPECT_EQ(what.find("TAIL"), std::string::npos) << what;
    }
  }
}

// Settles calls against several settings: a line from the file's handle, a line the settings name,
// no usable line, and a local call. settleDropFileCaller may add a port to the settings it is
// given, so each of the first two cases starts with its own.
TEST(DropFile, TheCallersLine) {
  // A pipe gives a descriptor that is really open, whose number the drop file can then pass as its
  // handle.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const std::string handle = std::to_string(ends[0]);
  lnx::MachineSettings settings;
  lnx::DropFileCaller caller =
      lnx::settleDropFileCaller(lnx::readDoor32Sys(door32SysText({.handle = handle})), settings);
  // The settings had no port, so COM1 is added on the handle, with both the text and its parsed
  // form filled in. The channel is the file's node, 3.
  EXPECT_EQ(settings.comPorts.at(1).line, "fd:" + handle);
  EXPECT_EQ(settings.comPorts.at(1).lineSetting, lnx::parseLineSetting("fd:" + handle));
  EXPECT_EQ(caller.comPort, 1);
  EXPECT_EQ(caller.channel, 3);
  EXPECT_EQ(caller.baseAddress, 0x3F8);

  lnx::MachineSettings named;
  named.comPorts[2].line = "tcp-connect:127.0.0.1:4000";
  named.comPorts[2].baseAddress = 0x2F8;
  named.comPorts[2].irq = 3;
  caller = lnx::settleDropFileCaller(lnx::readDoor32Sys(door32SysText()), named);
  // The line named in the settings wins over the file's handle: no COM1 is added, and the caller
  // gets COM2 with its interrupt.
  EXPECT_EQ(named.comPorts.size(), 1u);
  EXPECT_EQ(caller.comPort, 2);
  EXPECT_EQ(caller.irq, 3);

  // Shared by all the cases below. The refused calls must leave it without ports, or the last
  // check would fail.
  lnx::MachineSettings none;
  EXPECT_THROW(lnx::settleDropFileCaller(
                   lnx::readDoor32Sys(door32SysText({.handle = "-1", .alias = "A"})), none),
               lnx::StartRefused);
  // From here the number in `handle` is no open descriptor. Opening anything before the next check
  // could hand the same number out again and spoil it.
  close(ends[0]);
  close(ends[1]);
  EXPECT_THROW(lnx::settleDropFileCaller(
                   lnx::readDoor32Sys(door32SysText({.handle = handle, .alias = "A"})), none),
               lnx::StartRefused); // a descriptor the door was not given
  // A remote DOOR.SYS call with no line in the settings has nothing to run on.
  EXPECT_THROW(lnx::settleDropFileCaller(lnx::readDoorSys(doorSysText()), none), lnx::StartRefused);
  // Declared before the local call is settled and kept to the end of the test, so it is in force
  // during that call.
  const testfiles::NoCallerOnStdin noCaller;
  caller = lnx::settleDropFileCaller(
      lnx::readDoor32Sys(door32SysText({.commType = "0", .handle = "-1", .alias = "A"})), none);
  // A local call is channel 0 whatever node the file gives, and needs no port.
  EXPECT_EQ(caller.channel, 0);
  EXPECT_TRUE(none.comPorts.empty());
}

TEST(DropFile, HostViewOnAPrivateDriveLeavesTheDoorsFilesInItsDirectory) {
  const fs::path doorDir = testfiles::makeScratchDir("dropfile");
  ASSERT_FALSE(doorDir.empty());
  std::ofstream(doorDir / "gm_dt10.CFG") << "9,7,U,1,5,N,1,9,U,5,A,U\r\n";
  lnx::MachineSettings settings;
  settings.comPorts[1].line = "stdio";
  settings.comPorts[1].baseAddress = 0x3F8;
  settings.comPorts[1].irq = 4;
  const DropFileCall call = lnx::readDoorSys(doorSysText());
  const lnx::DropFileCaller caller = lnx::settleDropFileCaller(call, settings);
  // Outlives the host, so that the drive's removal can be checked after the block.
  std::string drive;
  {
    entry::DropFileHost host(call, caller, doorDir.string());
    drive = host.directory();
    // The node of the DOOR.SYS, which also sizes the files below: 2 channels, and 3 node records.
    EXPECT_EQ(host.commandTail(), "2");
    const auto bytes = [&](const char* name) { return readFile(fs::path(drive) / name); };
    EXPECT_EQ(bytes("syspaths.cfg"), "");
    const door::MainConfig main = door::decodeMainConfig(bytes("MAIN.CFG"));
    // Names are padded with blanks to 40 characters: 11 letters and 29 blanks here, 10 and 30 for
    // the caller.
    EXPECT_EQ(main.sysopName, "Quinn Sysop" + std::string(29, ' '));
    EXPECT_EQ(main.channelCount, 2);
    EXPECT_EQ(bytes("channels.cfg").size(), 2u * 64);
    const std::string control = bytes("control.dat");
    // Records count from 0, so node 2 is the third, at bytes 212 to 317. The size is asserted
    // first because substr throws when it starts past the end.
    ASSERT_EQ(control.size(), 3u * door::kNodeRecordLength);
    const door::NodeRecord node = door::decodeNodeRecord(control.substr(2 * 106, 106));
    EXPECT_EQ(node.connectSpeed, 19200);
    // The caller is the first record of userfile.dat, the one decoded next.
    EXPECT_EQ(node.userRecordNumber, 1);
    const door::UserRecord user = door::decodeUserRecord(bytes("userfile.dat"));
    EXPECT_EQ(user.userName, "Dan Dialer" + std::string(30, ' '));
    EXPECT_EQ(user.pageLength, 22);
    EXPECT_EQ(user.graphicsMode, 0);
    EXPECT_EQ(user.dailyMinutes, 33);
    EXPECT_EQ(user.lastCallDate, node.nodeDate);
    // The door's own files: read and appended through links, the minutes moved at the end.
    EXPECT_EQ(bytes("GM_DT10.cfg"), "9,7,U,1,5,N,1,9,U,5,A,U\r\n");
    // The report did not exist in the door's directory; writing it on the drive must create it
    // there.
    std::ofstream(fs::path(drive) / "GM_DT10.err", std::ios::app) << "report\r\n";
    std::ofstream(fs::path(drive) / "GM_DT10.TMP") << " 3\r\n";
  }
  // The host's destructor has run: the minutes are moved out first, then the drive goes.
  EXPECT_FALSE(fs::exists(drive));
  EXPECT_EQ(readFile(doorDir / "GM_DT10.TMP"), " 3\r\n");
  EXPECT_TRUE(fs::exists(doorDir / "GM_DT10.err"));
  EXPECT_FALSE(fs::exists(doorDir / "MAIN.CFG"));
  testfiles::removeScratchDir(doorDir);
}

// A name another local user could guess in the door's directory, planted as a link to a
// file of the door's user: the minutes are put in place without writing through it.
TEST(DropFile, TheMinutesGoInPlaceWithoutFollowingAPlantedLink) {
  // Ten digits with leading zeros and the final NUL take 11 of the 16 bytes: process 1234 gives
  // "0000001234".
  char tag[16];
  std::snprintf(tag, sizeof tag, "%010u", static_cast<unsigned>(getpid()));
  // The host runs in this process, so the test can work out names made from its process number.
  const std::string planted[] = {"GM_DT10.TMP.~" + std::to_string(getpid()),
                                 ".GM_DT10.TMP.~" + std::string(tag) + ".1"};
  // A fresh directory for each name, so that the count of entries at the end holds. It has no
  // GM_DT10.cfg, and the host must start all the same.
  for (const std::string& name : planted) {
    SCOPED_TRACE(name);
    const fs::path doorDir = testfiles::makeScratchDir("dropfile_link");
    ASSERT_FALSE(doorDir.empty());
    std::ofstream(doorDir / "profile") << "the user's own\n";
    fs::create_symlink(doorDir / "profile", doorDir / name);
    lnx::MachineSettings settings;
    settings.comPorts[1].line = "stdio";
    const DropFileCall call = lnx::readDoorSys(doorSysText());
    {
      entry::DropFileHost host(call, lnx::settleDropFileCaller(call, settings), doorDir.string());
      std::ofstream(fs::path(host.directory()) / "GM_DT10.TMP") << " 3\r\n";
    }
    EXPECT_EQ(readFile(doorDir / "profile"), "the user's own\n");
    // The minutes must be a file of their own, not the planted link renamed.
    EXPECT_FALSE(fs::is_symlink(doorDir / "GM_DT10.TMP"));
    EXPECT_EQ(readFile(doorDir / "GM_DT10.TMP"), " 3\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(doorDir), fs::directory_iterator()), 3)
        << "only the profile, the planted link and the minutes";
    testfiles::removeScratchDir(doorDir);
  }
}

} // namespace
