// The loose spots of the drop files a BBS really writes, and what the door's host view makes
// of the edges of a call: DOS end-of-file marks, the last node, nodes by file name, files
// too large to be drop files, a caller whose speed the BBS does not tell.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/dropfile/DropFile.h"
#include "app/dropfile/DropFileCaller.h"
#include "app/dropfile/DropFileHost.h"
#include "host/NodeRecord.h"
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

// The file written under its name in a scratch directory, read as the door reads it.
class DropFileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testfiles::makeScratchDir("dropedges");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override { testfiles::removeScratchDir(dir); }
  // Reads with no settings given, so the defaults apply. The stream is closed at the end of its
  // statement, before the file is read.
  DropFileCall read(const std::string& name, const std::string& text) {
    const fs::path path = dir / name;
    std::ofstream(path, std::ios::binary) << text;
    return lnx::readDropFile(path.string());
  }
  fs::path dir;
};

// The mark ends the text wherever it stands, and the fields after it count as absent, not as blank
// or wrong lines. Each row checks what the reader assumes for fields that were cut off.
TEST_F(DropFileOnDisk, ADosEndOfFileMarkEndsTheFile) {
  const struct {
    const char* name;
    const char* file;
    std::string text;
    bool ansi;
    int32_t node;
    std::optional<int16_t> pageLength;
  } rows[] = {
      {"DOOR32.SYS of nine lines and ^Z", "DOOR32.SYS",
       crlfLines({"2", "5", "0", "BBS", "1", "Real Name", "", "10", "9"}) + "\x1a", true, 1,
       std::nullopt},
      {"DOOR.SYS of twenty lines, ^Z and an editor's leftovers", "DOOR.SYS",
       doorSysText({.lineCount = 20}) + "\x1a" + "junk\r\nmore junk\r\n", false, 2, std::nullopt},
      {"DORINFO without line 13, ^Z", "DORINFO1.DEF",
       [] {
         const std::string text = dorInfoText();
         return text.substr(0, text.rfind("-1")) + "\x1a";
       }(),
       true, 1, std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      const DropFileCall call = read(row.file, row.text);
      EXPECT_EQ(call.ansi, row.ansi);
      EXPECT_EQ(call.node, row.node);
      EXPECT_EQ(call.pageLength, row.pageLength);
    } catch (const lnx::DropFileError& error) {
      ADD_FAILURE() << error.what();
    }
  }
}

// Follows the rule for names through the whole reading of a file. The text is the same for each
// row, so only the name can make the difference.
TEST_F(DropFileOnDisk, DorInfoNodeIsInItsName) {
  const struct {
    const char* file;
    int32_t node;
  } rows[] = {{"DORINFO.DEF", 1},   {"DORINFO1.DEF", 1},  {"dorinfo9.def", 9},
              {"DORINFOA.DEF", 10}, {"dorinfoa.def", 11}, {"DORINFOZ.DEF", 35}};
  for (const auto& row : rows)
    EXPECT_EQ(read(row.file, dorInfoText()).node, row.node) << row.file;
}

TEST_F(DropFileOnDisk, AFileTooLargeForADropFileIsRefused) {
  // 71,680 spaces after a text that is usable without them, so the size is the only reason left to
  // refuse it.
  const std::string padding(70 * 1024, ' ');
  EXPECT_THROW(read("DOOR32.SYS", door32SysText() + padding), lnx::DropFileError);
}

TEST(DropFileFields, WhatEachBbsMayWrite) {
  // The calls are read while the table is built, before the loop, so a refusal ends the whole test
  // instead of failing one row. In "Ca\x7frol" the escape stops at the r, which is no hexadecimal
  // digit, and the name is Ca, DEL, rol.
  const struct {
    const char* name;
    DropFileCall call;
    bool ansi;
    int32_t minutesLeft;
    std::string userName;
  } rows[] = {
      {"DOOR32.SYS emulation 4 (the most a terminal does) is ANSI",
       lnx::readDoor32Sys(door32SysText({.emulation = "4"})), true, 45, "Carol"},
      {"DOOR32.SYS minutes written with a sign",
       lnx::readDoor32Sys(door32SysText({.minutesLeft = "+45"})), true, 45, "Carol"},
      {"DOOR.SYS 7E is seven-bit plain text", lnx::readDoorSys(doorSysText({.graphics = "7E"})),
       false, 33, "Dan Dialer"},
      {"DOOR.SYS GR is ANSI", lnx::readDoorSys(doorSysText({.graphics = "GR"})), true, 33,
       "Dan Dialer"},
      {"DEL in a name is shown as ?", lnx::readDoor32Sys(door32SysText({.alias = "Ca\x7frol"})),
       true, 45, "Ca?rol"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.call.ansi, row.ansi);
    EXPECT_EQ(row.call.minutesLeft, row.minutesLeft);
    EXPECT_EQ(row.call.userName, row.userName);
  }
}

// Nodes 1 to 64 are used as they are. A node outside that range, such as 0, 65 or 999, gives
// channel 1 instead of a refusal.
TEST(DropFileCallerLine, TheNodeIsTheChannelUpToTheLastOne) {
  const struct {
    const char* node;
    int16_t channel;
  } rows[] = {{"1", 1}, {"63", 63}, {"64", 64}, {"65", 1}, {"0", 1}, {"999", 1}};
  for (const auto& row : rows) {
    lnx::MachineSettings settings;
    // With a line named by the sysop, the handle in the sample file is not used; the test has
    // opened no descriptor for it.
    settings.comPorts[1].line = "stdio";
    const lnx::DropFileCaller caller =
        lnx::settleDropFileCaller(lnx::readDoor32Sys(door32SysText({.node = row.node})), settings);
    EXPECT_EQ(caller.channel, row.channel) << "node " << row.node;
  }
}

TEST(DropFileCallerLine, TheLowestPortGivenIsTheCallers) {
  lnx::MachineSettings settings;
  // The higher port is entered first, so the lower one can win only by its number and not by the
  // order of entry.
  settings.comPorts[3].line = "stdio";
  settings.comPorts[3].baseAddress = 0x3E8;
  settings.comPorts[2].line = "pty";
  settings.comPorts[2].baseAddress = 0x2F8;
  const lnx::DropFileCaller caller =
      lnx::settleDropFileCaller(lnx::readDoor32Sys(door32SysText()), settings);
  EXPECT_EQ(caller.comPort, 2);
  EXPECT_EQ(caller.baseAddress, 0x2F8);
}

// The records the door reads at start-up for the call.
struct HostRecords {
  door::MainConfig main;
  door::NodeRecord node; // the caller's channel's
  door::UserRecord user;
};

// Settles the call as at start-up, lets the host write its files and reads them back with the
// door's own decoders. The checks therefore see what the door would see, not what the host meant
// to write.
HostRecords hostRecordsFor(const DropFileCall& call) {
  const fs::path doorDir = testfiles::makeScratchDir("dropedgeshost");
  lnx::MachineSettings settings;
  // A line named would take a local call's caller on it.
  if (!call.local) {
    settings.comPorts[1].line = "stdio";
    settings.comPorts[1].baseAddress = 0x3F8;
    settings.comPorts[1].irq = 4;
  }
  // Must be in place before the caller is settled: a local call with a pipe or terminal on stdin
  // would be taken for a caller on stdio, and the result would depend on how the tests were
  // started.
  const testfiles::NoCallerOnStdin noCaller;
  const lnx::DropFileCaller caller = lnx::settleDropFileCaller(call, settings);
  // Declared outside the block, because the host inside it has to be gone before its directory is
  // removed, while the records are still to be returned.
  HostRecords records;
  {
    entry::DropFileHost host(call, caller, doorDir.string());
    const auto bytes = [&](const char* name) {
      return testfiles::readFile(fs::path(host.directory()) / name);
    };
    records.main = door::decodeMainConfig(bytes("MAIN.CFG"));
    const std::string control = bytes("control.dat");
    // Records stand one after another from channel 0, so channel 3 begins three record lengths
    // into the file.
    const std::size_t at = static_cast<std::size_t>(caller.channel) * door::kNodeRecordLength;
    // The whole record must be there. If the file is too short, the failure is noted and the
    // record stays as it was made, without decoding a cut piece.
    if (control.size() >= at + door::kNodeRecordLength)
      records.node = door::decodeNodeRecord(control.substr(at, door::kNodeRecordLength));
    else
      ADD_FAILURE() << "no record for channel " << caller.channel;
    records.user = door::decodeUserRecord(bytes("userfile.dat"));
  }
  testfiles::removeScratchDir(doorDir);
  return records;
}

TEST(DropFileHostView, TheCallAsTheDoorSeesIt) {
  const struct {
    const char* name;
    DropFileCall call;
    // A remote caller whose file gives speed 0 is shown at 115200, since 0 in the node record is
    // kept for a local logon.
    int32_t connectSpeed; // 0: a local logon
    // The record holds 16 bits, so the minutes are held at its limits: 100000 becomes 32767 and
    // -100000 becomes -32768. Cutting off the high bits would turn 100000 into -31072, a debt.
    int16_t dailyMinutes;
    int16_t channelCount;
  } rows[] = {
      {"telnet caller, speed not told", lnx::readDoor32Sys(door32SysText({.baud = "0"})), 115200,
       45, 3},
      {"modem caller", lnx::readDoor32Sys(door32SysText({.baud = "2400"})), 2400, 45, 3},
      {"local logon", lnx::readDoor32Sys(door32SysText({.commType = "0", .handle = "-1"})), 0, 45,
       1},
      {"more minutes than a record holds",
       lnx::readDoor32Sys(door32SysText({.minutesLeft = "100000"})), 38400, 32767, 3},
      {"a debt of minutes", lnx::readDoor32Sys(door32SysText({.minutesLeft = "-100000"})), 38400,
       -32768, 3},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row gets its own directory and host, so no record is left over from the row before.
    const HostRecords records = hostRecordsFor(row.call);
    EXPECT_EQ(records.node.connectSpeed, row.connectSpeed);
    EXPECT_EQ(records.user.dailyMinutes, row.dailyMinutes);
    EXPECT_EQ(records.main.channelCount, row.channelCount);
  }
}

} // namespace
