/*
 * Exercises random-access files through the emulated DOS calls and checks the outcome on the host
 * side, either by reading the bytes back after close or by probing locks through a second
 * descriptor. Every test starts with a fresh machine and opens a file with a fixed record length,
 * and records are numbered from 1.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "pc/DosError.h"
#include "sim/SimMachine.h"

namespace {

using pc::OpenMode;

class DosRecordTest : public ::testing::Test {
 protected:
  pc::FileNumber openRecords(const char* name, uint16_t length) {
    return m.dos.open(name, OpenMode::Random, pc::Share::Shared, length);
  }
  sim::SimMachine m;
};

TEST_F(DosRecordTest, MissingFileIsCreatedEmptyAndReadsAsZero) {
  pc::FileNumber f = openRecords("NEW.DAT", 10);
  EXPECT_TRUE(m.drive.exists("NEW.DAT"));
  EXPECT_EQ(m.dos.length(f), 0);
  EXPECT_EQ(m.dos.recordCount(f), 0);
  // Record 3 lies wholly past the end of the empty file, yet the read gives a full-length record
  // of zeros instead of failing.
  EXPECT_EQ(m.dos.getRecord(f, 3), std::string(10, '\0'));
  m.dos.close(f);
  EXPECT_EQ(m.drive.readFile("NEW.DAT"), ""); // reading wrote nothing
}

TEST_F(DosRecordTest, RecordsLieAtTheirOffsetAndCountDropsThePartialOne) {
  m.drive.writeFile("recs.dat", "0123456789abcdefghijKLMNO"); // 2.5 records of 10
  pc::FileNumber f = openRecords("RECS.DAT", 10);
  EXPECT_EQ(m.dos.recordCount(f), 2);
  EXPECT_EQ(m.dos.getRecord(f, 2), "abcdefghij");
  EXPECT_EQ(m.dos.getRecord(f, 3), std::string("KLMNO") + std::string(5, '\0'));

  m.dos.putRecord(f, 1, "xyz");        // short: padded with zeros
  // The offset inside a record counts from 0, so this lands on file bytes 14 and 15 and leaves the
  // rest of record 2 alone.
  m.dos.putRecordBytes(f, 2, 4, "EF"); // a field in place
  // Record 5 starts at (5 - 1) * 10 = 40; bytes 25 to 39 become the 15 zeros expected below.
  m.dos.putRecord(f, 5, "0123456789"); // beyond the end: the gap reads as zero
  EXPECT_EQ(m.dos.recordCount(f), 5);
  m.dos.close(f);
  EXPECT_EQ(m.drive.readFile("recs.dat"), std::string("xyz") + std::string(7, '\0') + "abcdEFghij" +
                                              "KLMNO" + std::string(15, '\0') + "0123456789");
}

TEST_F(DosRecordTest, RejectsRecordNumbersBelowOneAndOversizedWrites) {
  pc::FileNumber f = openRecords("RECS.DAT", 8);
  for (int32_t n : {0, -1, INT32_MIN}) {
    SCOPED_TRACE(n);
    auto expectFailure = [](int16_t number, auto&& operation) {
      try {
        operation();
        ADD_FAILURE() << "no failure";
      } catch (const pc::DosError& error) {
        EXPECT_EQ(error.number(), number) << error.what();
      }
    };
    expectFailure(63, [&] { m.dos.getRecord(f, n); });
    expectFailure(63, [&] { m.dos.putRecord(f, n, "x"); });
    expectFailure(63, [&] { m.dos.putRecordBytes(f, n, 0, "x"); });
    expectFailure(63, [&] { m.dos.lockRecord(f, n); });
    // These failures do not depend on n, so one pass is enough. With records of 8, nine bytes are
    // too many, and so are two bytes at offset 7.
    if (n == 0) {
      expectFailure(5, [&] { m.dos.putRecord(f, 1, "123456789"); });
      expectFailure(5, [&] { m.dos.putRecordBytes(f, 1, 7, "ab"); });
      expectFailure(5, [&] { m.dos.open("ZERO.DAT", OpenMode::Random, pc::Share::Shared, 0); });
    }
  }
  EXPECT_EQ(m.dos.length(f), 0);
}

// What lock another open of the same file sees on `length` bytes at `offset`.
short lockSeenBy(int fd, off_t offset, off_t length) {
  // Open file description locks require l_pid to be 0, which the empty initialiser provides. If
  // nothing conflicts, the kernel changes l_type to F_UNLCK.
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = offset;
  probe.l_len = length;
  EXPECT_EQ(fcntl(fd, F_OFD_GETLK, &probe), 0);
  return probe.l_type;
}

TEST_F(DosRecordTest, LockCoversOneRecordUntilUnlockOrClose) {
  pc::FileNumber f = openRecords("CONTROL.DAT", 106);
  // A separate open has its own file description, so locks held through f conflict with it even
  // inside one process.
  int other = ::open(m.drive.hostPath("CONTROL.DAT").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);

  m.dos.lockRecord(f, 2);
  EXPECT_EQ(lockSeenBy(other, 106, 106), F_WRLCK);
  EXPECT_EQ(lockSeenBy(other, 0, 106), F_UNLCK);
  EXPECT_EQ(lockSeenBy(other, 212, 106), F_UNLCK);
  m.dos.unlockRecord(f, 2);
  EXPECT_EQ(lockSeenBy(other, 106, 106), F_UNLCK);

  m.dos.lockRecord(f, 3);
  m.dos.close(f);
  EXPECT_EQ(lockSeenBy(other, 212, 106), F_UNLCK);
  ::close(other);
}

} // namespace
