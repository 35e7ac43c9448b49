// The edges of the settings a sysop writes: the last port, the bounds of a UART's
// settings, blanks around a value, a second line word, and which of the settings file and
// the options wins.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "app/settings/MachineSettings.h"
#include "support/ScratchDir.h"

namespace {

namespace fs = std::filesystem;

bool accepted(const std::string& text) {
  lnx::MachineSettings settings;
  try {
    lnx::readSettingsText(text + "\n", "gm_dt10.ini", settings);
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

TEST(SettingsEdges, BoundsOfEachValue) {
  const struct {
    const char* text;
    bool accepted;
  } rows[] = {
      {"com 64=pty", true},
      {"com 65=pty", false},
      {"com 1=stdio irq=15", true},
      {"com 1=stdio irq=16", false},
      {"com 1=stdio base=0xFFF8", true},
      {"com 1=stdio base=0x10000", false},
      {"com 1=stdio pty", false}, // one line per port
      {"drive C=/srv/bbs", true},
      {"drive C=", false},
      {"sysop-wait 999999s", true},
      {"sysop-wait 0", true},
  };
  for (const auto& row : rows)
    EXPECT_EQ(accepted(row.text), row.accepted) << row.text;
}

TEST(SettingsEdges, BlanksAroundAValueAreNotPartOfIt) {
  lnx::MachineSettings settings;
  lnx::readSettingsText("drive \t C=/srv/bbs\ncom\t  2=pty  \t\ndropfile   /bbs/DOOR.SYS \r\n",
                        "gm_dt10.ini", settings);
  EXPECT_EQ(settings.drives.at('C'), "/srv/bbs");
  EXPECT_EQ(settings.comPorts.at(2).line, "pty");
  EXPECT_EQ(settings.dropFile, "/bbs/DOOR.SYS");
}

// The settings file, the one named or gm_dt10.ini in the current directory; the options
// after it.
class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testfiles::makeScratchDir("settingsedges");
    ASSERT_FALSE(dir.empty());
    previous = fs::current_path();
  }
  void TearDown() override {
    fs::current_path(previous);
    testfiles::removeScratchDir(dir);
  }
  fs::path dir;
  fs::path previous;
};

TEST_F(SettingsFile, OptionsOverrideTheFile) {
  const fs::path file = dir / "node.ini";
  std::ofstream(file) << "console none\ncom 1=pty\nsysop-wait 7\n";
  const lnx::CommandLine line = lnx::parseCommandLine(
      {"--settings", file.string(), "--console", "tty", "--com", "1=stdio", "3"});
  EXPECT_TRUE(line.settings.consoleOnTerminal);
  EXPECT_EQ(line.settings.comPorts.at(1).line, "stdio");
  EXPECT_EQ(line.settings.sysop.sysopWait, std::chrono::minutes(7));
  EXPECT_EQ(line.commandTail, "3");
}

TEST_F(SettingsFile, TheDefaultFileIsReadFromTheCurrentDirectory) {
  std::ofstream(dir / "gm_dt10.ini") << "com 2=pty\n";
  fs::current_path(dir);
  const lnx::CommandLine line = lnx::parseCommandLine({"1"});
  EXPECT_EQ(line.settings.comPorts.count(2), 1u);
  EXPECT_THROW(lnx::parseCommandLine({"--settings", (dir / "missing.ini").string()}),
               std::runtime_error);
}

} // namespace
