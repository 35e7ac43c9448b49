/*
 * Runs the node file and user file routines against a simulated machine whose drive holds record
 * images built by the tests. NodeFileTest owns the machine and the door; UserFileTest builds on it
 * with a three-record user file and an open local console. A test writes its file image, sets the
 * door's state, calls one routine, and then compares both the bytes on the drive and the fields in
 * memory. A door that ends closes its files, so the console must be opened again before the next
 * load.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "chat/ExitDoor.h"
#include "host/NodeFile.h"
#include "host/NodeRecord.h"
#include "host/UserFile.h"
#include "pc/ProgramEnd.h"
#include "sim/SimMachine.h"
#include "state/Door.h"
#include "state/EndRequest.h"
#include "state/LittleEndian.h"
#include "state/UserRecord.h"

namespace door {
namespace {

// A record image whose bytes differ from their neighbours, so that a changed byte shows.
std::string patterned(std::size_t length, int seed) {
  std::string bytes(length, '\0');
  // A step of 7 repeats only after 256 bytes. The seed shifts the whole sequence: seed 0 starts 3,
  // 10, 17 and seed 1 starts 34, 41, 48, so images with different seeds can be told apart as well.
  for (std::size_t i = 0; i < length; ++i)
    bytes[i] = static_cast<char>((i * 7 + static_cast<std::size_t>(seed) * 31 + 3) & 0xFF);
  return bytes;
}

// The image starts as the default record, so the bytes outside the four given fields are the ones
// a newly filled record would have.
std::string nodeRecord(int32_t speed, int32_t user, int16_t logon, std::string_view date) {
  NodeRecord node = decodeNodeRecord(defaultNodeRecord());
  node.connectSpeed = speed;
  node.userRecordNumber = user;
  node.logonMinute = logon;
  node.nodeDate = std::string(date);
  return encodeNodeRecord(node);
}

struct NodeFileTest : ::testing::Test {
  // Four channels make a full file of five records, because channel 0 has a record too and channel
  // n uses record n + 1.
  void SetUp() override { door.mainConfig.channelCount = 4; }
  std::string file(const std::string& name) { return machine.drive.readFile(name); }

  // The door is built on machine.pc, so the machine must be declared first: members are
  // constructed in this order and destroyed in reverse.
  sim::SimMachine machine;
  Door door{machine.pc};
};

TEST_F(NodeFileTest, NodeFileIsFilledWithDefaultsUpToTheChannelCount) {
  const std::size_t kLength = kNodeRecordLength;
  struct Case {
    std::size_t existingBytes;
    int32_t count; // whole records before filling
    std::size_t bytesAfter;
  };
  // With records of 106 bytes, the third case starts at 263 bytes: two whole records and 51 bytes
  // over. It counts as 2 and grows to 530 bytes, the partial record being replaced.
  const Case cases[] = {
      {0, 0, 5 * kLength},
      {2 * kLength, 2, 5 * kLength},
      {2 * kLength + 51, 2, 5 * kLength}, // the partial third record counts as missing
      {5 * kLength - 1, 4, 5 * kLength},
      {5 * kLength, 5, 5 * kLength},           // exactly channelCount + 1: nothing written
      {7 * kLength, 7, 7 * kLength},           // more: nothing written
      {6 * kLength + 30, 6, 6 * kLength + 30}, // enough whole records: the tail stays too
  };
  for (const Case& c : cases) {
    const std::string before = patterned(c.existingBytes, static_cast<int>(c.existingBytes));
    machine.drive.writeFile("control.dat", before);
    const OpenedRecordFile nodes = openNodeFile(door);
    // The count tells how many whole records were there before filling, so a new file gives 0
    // although it now holds five.
    EXPECT_EQ(nodes.recordCount, c.count) << c.existingBytes;
    EXPECT_TRUE(machine.dos.isOpen(nodes.file)) << "the caller closes it";
    machine.dos.close(nodes.file);

    const std::string after = file("control.dat");
    ASSERT_EQ(after.size(), c.bytesAfter) << c.existingBytes;
    // Only whole records have to survive. Of 263 bytes the first 212 are kept, and the 51 after
    // them give way to a default record.
    const std::size_t kept = std::min(before.size(), static_cast<std::size_t>(c.count) * kLength);
    EXPECT_EQ(after.substr(0, kept), before.substr(0, kept)) << "existing records untouched";
    // Goes record by record from the first one that was missing; for the 263-byte case that means
    // offsets 212, 318 and 424.
    for (std::size_t offset = kept; offset + kLength <= after.size() && c.count < 5;
         offset += kLength)
      EXPECT_EQ(after.substr(offset, kLength), defaultNodeRecord()) << "at " << offset;
    if (c.count >= 5) {
      EXPECT_EQ(after, before);
    }
  }
}

TEST_F(NodeFileTest, MissingNodeFileIsCreatedInTheControlDirectory) {
  machine.drive.makeDirectory("CTRL");
  // The directory is made as CTRL but named in lower case with a leading backslash, so the path
  // must be matched without regard to case and from the root of the drive.
  door.state.controlDir = "\\ctrl\\";
  door.mainConfig.channelCount = 64;
  machine.dos.close(openNodeFile(door).file);
  EXPECT_EQ(file("CTRL/control.dat").size(), 65u * kNodeRecordLength);
  EXPECT_FALSE(machine.drive.exists("control.dat"));
}

// Channel n reads record n + 1. Local mode follows from a connect speed of zero or from channel 0,
// even where, as here, the record of channel 0 shows 2400.
TEST_F(NodeFileTest, NodeRecordOfTheChannelSetsTheCallerAndLocalMode) {
  struct Case {
    int16_t channel;
    int32_t userRecordNumber;
    int16_t logonMinute;
    std::string nodeDate;
    bool localMode;
  };
  const Case cases[] = {
      {3, 33, 303, "261203", false},         // record 4
      {1, 11, 101, "9012  ", true},          // speed 0: a local logon on a line; date as stored
      {0, 1, 5, "261200", true},             // channel 0 opens no line, whatever speed it shows
      {2, -7, -1, "26\x01\x02 ~", false},    // values are taken as they are
      {9, 0, 0, std::string(6, '\0'), true}, // beyond the end: zero bytes
  };
  // Five records are just what channelCount 4 asks for, so no default records are added and the
  // file can be compared whole. Channel 9 would need record 10; it reads as zeros, and its zero
  // speed makes it local.
  std::string control = nodeRecord(2400, 1, 5, "261200") + nodeRecord(0, 11, 101, "9012  ") +
                        nodeRecord(9600, -7, -1, "26\x01\x02 ~") +
                        nodeRecord(38400, 33, 303, "261203") + nodeRecord(14400, 44, 404, "261204");
  for (const Case& c : cases) {
    machine.drive.writeFile("control.dat", control);
    // A fresh state keeps values loaded by the row before from passing as this row's result.
    door.state = DoorState{};
    door.state.channel = c.channel;
    loadNodeRecord(door);
    EXPECT_EQ(door.state.userRecordNumber, c.userRecordNumber) << "channel " << c.channel;
    EXPECT_EQ(door.state.logonMinute, c.logonMinute) << "channel " << c.channel;
    EXPECT_EQ(door.state.nodeDate, c.nodeDate) << "channel " << c.channel;
    EXPECT_EQ(door.state.localMode, c.localMode) << "channel " << c.channel;
    EXPECT_EQ(file("control.dat"), control) << "a full file is left as it is";
  }
}

struct UserFileTest : NodeFileTest {
  void SetUp() override {
    NodeFileTest::SetUp();
    // Gives pages 10, 20 and 30 and the dates "26121 ", "26122 " and "26123 ", each padded to the
    // six characters of the date field.
    for (int n = 1; n <= 3; ++n)
      users += user(static_cast<int16_t>(n * 10), "2612" + std::to_string(n) + " ");
    machine.drive.writeFile("userfile.dat", users);
    openConsole();
  }
  void openConsole() {
    // Opens the console only when it is closed, so the call can be repeated between cases whether
    // or not the last one ended the door.
    if (!machine.dos.isOpen(door.state.localConsole))
      door.state.localConsole = machine.dos.open("CONS:", pc::OpenMode::Output);
  }
  static std::string user(int16_t page, const std::string& lastCall) {
    // Decoding a patterned image first puts the pattern into the bytes that belong to no field, so
    // a load or a write that loses them shows up in the comparison.
    UserRecord record = decodeUserRecord(patterned(kUserRecordLength, page));
    record.pageLength = page;
    record.lastCallDate = lastCall;
    return encodeUserRecord(record);
  }
  // Runs loadUserRecord; true when it ended the door (the end it asks for is exitDoor).
  bool loadEnds() {
    // The two levels are needed because exitDoor leaves by throwing ProgramEnd from inside the
    // inner handler, and a handler's own exception can only be caught by an enclosing try. False
    // is returned when the load simply comes back.
    try {
      try {
        loadUserRecord(door);
      } catch (const EndRequest&) {
        exitDoor(door);
      }
      return false;
    } catch (const pc::ProgramEnd& end) {
      EXPECT_EQ(end.status, 0);
      return true;
    }
  }
  // The image as first written to the drive, kept as the reference; record n starts at (n - 1) *
  // kUserRecordLength.
  std::string users;
};

TEST_F(UserFileTest, RecordNumberMustLieWithinTheFile) {
  struct Case {
    int32_t recordNumber;
    bool ends;
  };
  // Both ends of the range are tried from inside and outside. With 1 << 30, a byte offset worked
  // out in 32 bits would overflow, so the number has to be refused before that.
  const Case cases[] = {{1, false}, {3, false}, {0, true}, {-1, true}, {4, true}, {1 << 30, true}};
  for (const Case& c : cases) {
    door.state.userRecordNumber = c.recordNumber;
    // Emptied so that a matching record can only have come from this load.
    door.user = UserRecord{};
    openConsole(); // an ending door closed it
    EXPECT_EQ(loadEnds(), c.ends) << c.recordNumber;
    if (!c.ends) {
      EXPECT_EQ(door.user.record,
                users.substr((c.recordNumber - 1) * kUserRecordLength, kUserRecordLength));
    }
  }
  EXPECT_EQ(file("userfile.dat"), users) << "loading never writes";
}

TEST_F(UserFileTest, PartialLastRecordDoesNotCount) {
  // One byte short of three records leaves a count of two, so record 2 still loads and record 3
  // ends the door.
  machine.drive.writeFile("userfile.dat", users.substr(0, 3 * kUserRecordLength - 1));
  door.state.userRecordNumber = 2;
  EXPECT_FALSE(loadEnds());
  door.state.userRecordNumber = 3;
  EXPECT_TRUE(loadEnds());
}

// The closing output of exitDoor runs before the line-end strings are set.
TEST_F(UserFileTest, RecordNumberOneAboveTheCountEndsTheDoorWithoutLineEnds) {
  door.state.userRecordNumber = 4;
  // The clock stands at minute 605 and the chat began at 602, which gives the 3 in GM_DT10.TMP.
  // That line has its CR LF, while the console text below has none.
  machine.clock.set(10, 5);
  door.state.chatStartMinute = 10 * 60 + 2;
  EXPECT_TRUE(loadEnds());
  EXPECT_EQ(file("GM_DT10.TMP"), " 3\r\n");
  EXPECT_EQ(machine.console.bytes(), "DuPlExTaLk. A Gravelmoth Release by QuIlLoN DrAkE.");
  EXPECT_FALSE(machine.dos.isOpen(door.state.localConsole)) << "every file closed at the end";
}

TEST_F(UserFileTest, MissingUserFileIsCreatedEmptyAndEndsTheDoor) {
  machine.drive.makeDirectory("DATA");
  door.state.dataDir = "DATA\\";
  door.state.userRecordNumber = 1;
  // The new file has no records, so even record 1 lies beyond its end.
  EXPECT_TRUE(loadEnds());
  EXPECT_EQ(file("DATA/userfile.dat"), "");
}

TEST_F(UserFileTest, DailyResetStartsANewDayWhenTheDatesDiffer) {
  struct Case {
    std::string lastCall, nodeDate;
    int16_t daily, used;
    bool newDay;
    int16_t available;
  };
  // On the same date the time left is daily minus used: 60 - 10 = 50, and 10 - 25 = -15 is not
  // raised to zero. On a new date used becomes 0 and the full allowance is left, so the last row
  // gives 45 and not 45 + 3.
  const Case cases[] = {
      {"261223", "261223", 60, 10, false, 50},
      {"261222", "261223", 60, 10, true, 60},
      {"26122 ", "26122 ", 60, 10, false, 50},
      {"26122 ", "261220", 60, 10, true, 60}, // trailing spaces count
      {"261223", "261223", 10, 25, false, -15},
      {"261223", "261223", -32768, 1, false, 32767}, // 16-bit signed arithmetic wraps
      {"261223", "361223", 45, -3, true, 45},
  };
  for (const Case& c : cases) {
    UserRecord record = decodeUserRecord(patterned(kUserRecordLength, c.daily));
    record.lastCallDate = c.lastCall;
    record.dailyMinutes = c.daily;
    record.minutesUsedToday = c.used;
    const std::string before = encodeUserRecord(record);
    // The record under test goes in as the fourth, and the three before it show that the reset
    // writes nowhere else.
    machine.drive.writeFile("userfile.dat", users + before);
    door.state.userRecordNumber = 4;
    door.state.nodeDate = c.nodeDate;
    door.user = UserRecord{};
    applyDailyReset(door);

    EXPECT_EQ(door.state.minutesAvailable, c.available) << c.lastCall << " " << c.nodeDate;
    // The used minutes are the only field that may change; the last call date keeps its old value
    // even when a new day starts.
    record.minutesUsedToday = c.newDay ? 0 : c.used;
    const std::string expected = encodeUserRecord(record);
    EXPECT_EQ(file("userfile.dat"), users + expected) << c.lastCall << " " << c.nodeDate;
    EXPECT_EQ(door.user.record, expected) << "the copy in memory is the record re-read";
    EXPECT_EQ(door.user.minutesUsedToday, record.minutesUsedToday);
  }
}

// Another node changes the caller's record while the door resets the day's count: only
// the door's own field is written, so the other change is kept, and the record is locked
// against other lockers from the read to the write.
TEST_F(UserFileTest, DailyResetKeepsAnotherNodesChangeToTheRecord) {
  // Record 2 holds the date "26122 ", which differs from 261224, so the reset has something to
  // write.
  door.state.userRecordNumber = 2;
  door.state.nodeDate = "261224";
  // A second Dos over the same drive stands for the other node: it opens the file by itself, apart
  // from the door's own file numbers.
  pc::Dos otherNode(sim::SimMachine::mountsFor(machine.drive), machine.clock, machine.keyboard,
                    machine.plainScreen, machine.console, "");
  bool locked = false;
  // The callback runs inside the reset, while the record is locked, so the rename falls between
  // the door's read and its write. Writing back the whole record from the earlier read would undo
  // it.
  applyDailyReset(door, [&] {
    const pc::FileNumber file =
        otherNode.open("USERFILE.DAT", pc::OpenMode::Random, pc::Share::Shared, kUserRecordLength);
    otherNode.putRecordBytes(file, 2, kUserNameOffset, "Renamed Elsewhere");
    otherNode.close(file);

    const int fd = ::open(machine.drive.hostPath("userfile.dat").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // The braces zero the structure, which matters because the OFD lock commands require l_pid to
    // be 0.
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = kUserRecordLength;
    probe.l_len = kUserRecordLength;
    // OFD locks belong to the open file description and not to the process, so this new descriptor
    // sees the door's lock although both are in one process. The call leaves l_type at F_UNLCK
    // only if the range is free.
    ASSERT_EQ(::fcntl(fd, F_OFD_GETLK, &probe), 0);
    locked = probe.l_type != F_UNLCK;
    ::close(fd);
  });
  EXPECT_TRUE(locked);

  UserRecord expected = decodeUserRecord(users.substr(kUserRecordLength, kUserRecordLength));
  expected.minutesUsedToday = 0;
  std::string record = encodeUserRecord(expected);
  // Exactly the 17 characters of the new name are replaced, because the other node wrote no
  // padding; the rest of the name field keeps its old bytes.
  writeText(record, kUserNameOffset, 17, "Renamed Elsewhere");
  EXPECT_EQ(file("userfile.dat").substr(kUserRecordLength, kUserRecordLength), record);
  EXPECT_EQ(file("userfile.dat").substr(0, kUserRecordLength), users.substr(0, kUserRecordLength));

  const int fd = ::open(machine.drive.hostPath("userfile.dat").c_str(), O_RDWR);
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = kUserRecordLength;
  probe.l_len = kUserRecordLength;
  ASSERT_EQ(::fcntl(fd, F_OFD_GETLK, &probe), 0);
  EXPECT_EQ(probe.l_type, F_UNLCK) << "the lock ends with the reset";
  ::close(fd);
}

} // namespace
} // namespace door
