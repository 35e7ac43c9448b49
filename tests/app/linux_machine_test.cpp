/*
 * Checks how mountsFor picks the DOS drive and directory for the host's working directory. A
 * directory on a mounted drive keeps its path below that drive's root; one on no drive becomes the
 * root of a drive itself.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/LinuxMachine.h"
#include "sim/TempDrive.h"

namespace {

TEST(LinuxMachineMounts, TheCurrentDirectoryIsFoundOnItsDrive) {
  sim::TempDrive root;
  root.makeDirectory("BBS");
  root.makeDirectory("BBS/Main");
  const std::string bbs = root.hostPath("BBS");
  const std::string main = root.hostPath("BBS/Main");
  // With D on BBS, BBS/Main is D:\Main. With C mounted elsewhere, it becomes the root of D.
  const struct {
    std::map<char, std::string> drives;
    std::string cwd;
    char drive;
    std::string directory;
  } cases[] = {
      {{}, main, 'C', "\\"},
      {{{'C', bbs}}, bbs, 'C', "\\"},
      {{{'D', bbs}}, main, 'D', "\\Main"},
      {{{'C', "/"}}, main, 'C', "\\" + std::filesystem::path(main).relative_path().string()},
      {{{'C', root.hostPath("elsewhere")}}, main, 'D', "\\"},
  };
  for (const auto& c : cases) {
    lnx::MachineSettings settings;
    settings.drives = c.drives;
    const pc::DriveMounts mounts = lnx::mountsFor(settings, c.cwd);
    EXPECT_EQ(mounts.currentDrive, c.drive) << c.cwd;
    std::string expected = c.directory;
    for (char& ch : expected) {
      if (ch == '/')
        ch = '\\';
    }
    EXPECT_EQ(mounts.currentDirectory, expected) << c.cwd;
    // The current drive needs a root even when the settings listed none.
    EXPECT_EQ(mounts.roots.count(c.drive), 1u);
  }
}

} // namespace
