#include <gtest/gtest.h>

#include <string>

#include "pc/DosError.h"
#include "pc/DosPath.h"
#include "sim/TempDrive.h"

namespace {

// Drive C: holds Top.cfg and Vbbs/Data/UserFile.DAT with "\VBBS" current; drive D:
// holds d.txt. Expected host paths are written "C|relative" or "D|relative".
class DosPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    c.makeDirectory("Vbbs/Data");
    c.writeFile("Top.cfg", "");
    c.writeFile("Vbbs/Data/UserFile.DAT", "");
    d.writeFile("d.txt", "");
    mounts.roots = {{'C', c.path()}, {'D', d.path()}};
    mounts.currentDrive = 'C';
    mounts.currentDirectory = "\\VBBS";
  }

  std::string expected(const std::string& row) const {
    const sim::TempDrive& drive = row[0] == 'C' ? c : d;
    std::string rest = row.substr(2);
    return rest.empty() ? drive.path() : drive.hostPath(rest);
  }

  sim::TempDrive c;
  sim::TempDrive d;
  pc::DriveMounts mounts;
};

TEST_F(DosPathTest, ResolvesToTheMatchingHostEntry) {
  struct Row {
    const char* dosPath;
    const char* host;
  };
  const Row rows[] = {
      {"DATA\\USERFILE.DAT", "C|Vbbs/Data/UserFile.DAT"},               // relative to \VBBS
      {"C:\\VBBS\\DATA\\userfile.dat", "C|Vbbs/Data/UserFile.DAT"},     // absolute
      {"c:/vbbs/data/USERFILE.dat", "C|Vbbs/Data/UserFile.DAT"},        // slashes, small drive
      {"C:\\VBBS\\\\DATA\\\\userfile.dat", "C|Vbbs/Data/UserFile.DAT"}, // doubled "\"
      {"C:DATA\\.\\USERFILE.DAT", "C|Vbbs/Data/UserFile.DAT"},          // drive-relative
      {"\\top.CFG", "C|Top.cfg"},
      {"..\\TOP.CFG", "C|Top.cfg"},
      {"..\\..\\..\\TOP.CFG", "C|Top.cfg"}, // ".." at the root stays there
      {"\\..\\VBBS\\..\\..\\top.cfg", "C|Top.cfg"},
      {".\\New.Txt", "C|Vbbs/New.Txt"}, // nothing matches: the name as given
      {"C:", "C|Vbbs"},
      {"\\", "C|"},
      {"\\VBBS\\DATA\\", "C|Vbbs/Data"},
      {"D:D.TXT", "D|d.txt"}, // another drive starts at its root
      {"d:..\\D.txt", "D|d.txt"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.dosPath);
    EXPECT_EQ(pc::resolveDosPath(mounts, row.dosPath), expected(row.host));
  }
}

TEST_F(DosPathTest, FailsForWhatCannotBeReached) {
  struct Row {
    std::string dosPath;
    int16_t failure;
  };
  const Row rows[] = {
      {"E:\\X.DAT", 76},               // not mounted
      {"\\NOPE\\FILE.DAT", 76},        // missing directory
      {"\\TOP.CFG\\FILE.DAT", 76},     // a file is no directory
      {"C:\\..\\..\\etc\\passwd", 76}, // cannot climb out of the mount
      {std::string("A\0B", 3), 64},    // the host cannot carry a NUL
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.dosPath);
    try {
      pc::resolveDosPath(mounts, row.dosPath);
      ADD_FAILURE() << "resolved";
    } catch (const pc::DosError& error) {
      EXPECT_EQ(error.number(), row.failure) << error.what();
    }
  }
}

TEST(DosPathConsole, NamesTheConsoleInAnyCase) {
  for (const char* name : {"CONS:", "cons:", "CONS", "Cons"}) {
    EXPECT_TRUE(pc::isConsoleDevice(name)) << name;
  }
  for (const char* name : {"CON", "CONS.TXT", "C:CONS", "\\CONS:"}) {
    EXPECT_FALSE(pc::isConsoleDevice(name)) << name;
  }
}

} // namespace
