/*
 * Checks which DOS failure number the simulated PC reports when a file operation goes wrong, and
 * what closing leaves on the drive. The fixture's machine maps DOS names onto a host directory, so
 * the tests set up real host conditions there, such as links and permission bits, and then work
 * through the DOS calls. One test checks the errno table by itself. The last two check that
 * closeAll() and terminate() close files and leave the written text in place.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "pc/DosError.h"
#include "pc/HostErrors.h"
#include "pc/ProgramEnd.h"
#include "sim/SimMachine.h"

namespace {

using pc::OpenMode;

class DosErrorTest : public ::testing::Test {
 protected:
  // Gives the failure number of an open, or 0 when it succeeds; any other type of exception passes
  // through to the test. A file that does open is not closed here.
  int16_t openFailure(const char* name, OpenMode mode) {
    try {
      m.dos.open(name, mode, pc::Share::Shared, 16);
    } catch (const pc::DosError& error) {
      return error.number();
    }
    return 0;
  }
  sim::SimMachine m;
};

TEST_F(DosErrorTest, OpeningWhatIsNotThereFails) {
  m.drive.makeDirectory("Data");
  struct Row {
    const char* name;
    OpenMode mode;
    int16_t failure;
  };
  // 53 is a missing file in a directory that exists, 76 a missing directory or drive, 75 a
  // directory opened as a file. The directory was made as Data, so DATA and data also show that
  // case does not matter.
  const Row rows[] = {
      {"MISSING.CFG", OpenMode::Input, 53},       {"\\NODIR\\MISSING.CFG", OpenMode::Input, 76},
      {"\\NODIR\\BBS.LOG", OpenMode::Append, 76}, {"\\NODIR\\X.TMP", OpenMode::Output, 76},
      {"Q:\\CONTROL.DAT", OpenMode::Random, 76},  {"DATA", OpenMode::Input, 75},
      {"DATA\\", OpenMode::Random, 75},           {"data", OpenMode::Output, 75},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(openFailure(row.name, row.mode), row.failure) << row.name;
  }
  EXPECT_FALSE(m.drive.exists("MISSING.CFG"));
}

TEST_F(DosErrorTest, FullDiskFailsTheWriteWith61) {
  // /dev/full opens normally and refuses writes with ENOSPC, so the failure must come from write()
  // and not from open().
  std::filesystem::create_symlink("/dev/full", m.drive.hostPath("bbs.log"));
  pc::FileNumber log = m.dos.open("BBS.LOG", OpenMode::Append, pc::Share::Shared);
  try {
    m.dos.write(log, "CH 0 line\r\n");
    FAIL() << "write succeeded";
  } catch (const pc::DosError& error) {
    EXPECT_EQ(error.number(), 61);
    EXPECT_NE(std::string(error.what()).find("BBS.LOG"), std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find(std::strerror(ENOSPC)), std::string::npos)
        << error.what();
  }
  pc::FileNumber records = m.dos.open("BBS.LOG", OpenMode::Random, pc::Share::Shared, 8);
  EXPECT_THROW(m.dos.putRecord(records, 1, "x"), pc::DosError);
}

TEST_F(DosErrorTest, PermissionDeniedIs70) {
  if (geteuid() == 0) {
    GTEST_SKIP() << "root is never denied";
  }
  m.drive.writeFile("locked.txt", "secret");
  m.drive.writeFile("readonly.dat", std::string(16, 'r'));
  m.drive.makeDirectory("sealed");
  ASSERT_EQ(chmod(m.drive.hostPath("locked.txt").c_str(), 0), 0);
  ASSERT_EQ(chmod(m.drive.hostPath("readonly.dat").c_str(), 0444), 0);
  ASSERT_EQ(chmod(m.drive.hostPath("sealed").c_str(), 0555), 0);

  EXPECT_EQ(openFailure("LOCKED.TXT", OpenMode::Input), 70);
  EXPECT_EQ(openFailure("READONLY.DAT", OpenMode::Output), 70);
  EXPECT_EQ(openFailure("READONLY.DAT", OpenMode::Append), 70);
  EXPECT_EQ(openFailure("SEALED\\NEW.TXT", OpenMode::Output), 70);
  // A read-only record file still opens for reading; writing it is denied.
  pc::FileNumber f = m.dos.open("READONLY.DAT", OpenMode::Random, pc::Share::Shared, 16);
  EXPECT_EQ(m.dos.getRecord(f, 1), std::string(16, 'r'));
  try {
    m.dos.putRecord(f, 1, "w");
    // ADD_FAILURE carries on where FAIL would return, so the directory's mode is still restored
    // below.
    ADD_FAILURE() << "write to a read-only file succeeded";
  } catch (const pc::DosError& error) {
    EXPECT_EQ(error.number(), 70);
  }
  chmod(m.drive.hostPath("sealed").c_str(), 0755);
}

TEST(HostErrorsTest, MapsErrnoToFailureNumbers) {
  struct Row {
    int error;
    int16_t failure;
  };
  // ENOENT gives 53 here, though the host reports it for a missing directory as well; the 76
  // expected of such an open cannot come from errno alone.
  const Row rows[] = {{ENOENT, 53}, {ENOTDIR, 76}, {EACCES, 70},  {EPERM, 70},  {EROFS, 70},
                      {ENOSPC, 61}, {EDQUOT, 61},  {EIO, 57},     {EMFILE, 67}, {ENFILE, 67},
                      {EISDIR, 75}, {EBUSY, 55},   {ETXTBSY, 55}, {EXDEV, 57}};
  for (const Row& row : rows) {
    EXPECT_EQ(pc::failureForErrno(row.error), row.failure) << std::strerror(row.error);
  }
}

TEST_F(DosErrorTest, CloseAllClosesEveryFileAndCommitsOutput) {
  pc::FileNumber console = m.dos.open("CONS:", OpenMode::Output);
  pc::FileNumber out = m.dos.open("GM_DT10.TMP", OpenMode::Output);
  pc::FileNumber log = m.dos.open("BBS.LOG", OpenMode::Append, pc::Share::Shared);
  m.dos.write(out, " 5\r\n");
  m.dos.closeAll();
  for (pc::FileNumber f : {console, out, log}) {
    EXPECT_FALSE(m.dos.isOpen(f)) << f;
  }
  EXPECT_EQ(m.drive.readFile("GM_DT10.TMP"), " 5\r\n");
  // Number 1 is free again, though three files were opened before closeAll().
  EXPECT_EQ(m.dos.open("AGAIN.LOG", OpenMode::Append), 1);
}

TEST_F(DosErrorTest, TerminateClosesEverythingAndThrowsProgramEnd) {
  pc::FileNumber out = m.dos.open("GM_DT10.TMP", OpenMode::Output);
  m.dos.write(out, " 0\r\n");
  try {
    // The exception comes after the closing: its handler already finds the file closed and the
    // text on the drive. The return there leaves FAIL for the case that terminate() comes back.
    m.dos.terminate(0);
  } catch (const pc::ProgramEnd& end) {
    EXPECT_EQ(end.status, 0);
    EXPECT_FALSE(m.dos.isOpen(out));
    EXPECT_EQ(m.drive.readFile("GM_DT10.TMP"), " 0\r\n");
    return;
  }
  FAIL() << "terminate returned";
}

} // namespace
