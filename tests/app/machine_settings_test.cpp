/*
 * Checks the two ways settings come in: the text of a settings file and the command line. Both end
 * in a MachineSettings; the command line also gives the tail meant for the door and the help and
 * version flags. Bad input must throw, and for a file the message must name the file and the line.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/settings/MachineSettings.h"

namespace {

TEST(MachineSettings, ReadsTheSettingsFile) {
  lnx::MachineSettings settings;
  // COM1 names no base or irq and gets 0x3F8 and 4, while COM9 is left with base 0. The drive
  // letter is stored in upper case, and a comment may follow a setting.
  lnx::readSettingsText("# demo\n"
                        "drive c=/srv/bbs\n"
                        "com 1=telnet-listen:127.0.0.1:2323\n"
                        "com 2=serial:/dev/ttyS1 base=0x2F8 irq=3   # the modem\n"
                        "com 9=tcp-connect:127.0.0.1:4000\n"
                        "console none\n"
                        "driver extended\n"
                        "dropfile /bbs/temp/node1/DOOR32.SYS\n",
                        "test", settings);
  EXPECT_EQ(settings.drives.at('C'), "/srv/bbs");
  EXPECT_EQ(settings.comPorts.at(1).line, "telnet-listen:127.0.0.1:2323");
  EXPECT_EQ(settings.comPorts.at(1).baseAddress, 0x3F8);
  EXPECT_EQ(settings.comPorts.at(1).irq, 4);
  EXPECT_EQ(settings.comPorts.at(2).line, "serial:/dev/ttyS1");
  EXPECT_EQ(settings.comPorts.at(9).baseAddress, 0);
  EXPECT_FALSE(settings.consoleOnTerminal);
  EXPECT_TRUE(settings.consoleNamed);
  EXPECT_EQ(settings.driver, pc::Int14Driver::Extended);
  EXPECT_EQ(settings.dropFile, "/bbs/temp/node1/DOOR32.SYS");
  // Tells an explicit "console none" from a file that does not mention the console.
  EXPECT_FALSE(lnx::MachineSettings().consoleNamed);
}

TEST(MachineSettings, BadSettingsNameTheirLine) {
  const char* bad[] = {"colour red",
                       "drive CC=/x",
                       "com 0=stdio",
                       "com 1=",
                       "com 1=stdio irq=99",
                       "driver maybe",
                       "console vga",
                       "com x=stdio",
                       "com 2=bogus:1",
                       "com 1=telnet-listen:127.0.0.1:23,raw",
                       "dropfile"};
  for (const char* text : bad) {
    lnx::MachineSettings settings;
    try {
      lnx::readSettingsText(std::string("\n") + text + "\n", "gm_dt10.ini", settings);
      ADD_FAILURE() << text;
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find("gm_dt10.ini line 2"), std::string::npos) << text;
    }
  }
}

TEST(MachineSettings, OptionsComeBeforeTheCommandTail) {
  // "none" belongs to --console and not to the tail. "-1" is no option and starts the tail; "--"
  // ends the options and is dropped, so "--odd" passes through.
  const struct {
    std::vector<std::string> args;
    std::string tail;
  } cases[] = {
      {{}, ""},
      {{"3"}, "3"},
      {{"-1"}, "-1"},
      {{"--console", "none", "7", "abc"}, "7 abc"},
      {{"--com=1=stdio", "--", "--odd"}, "--odd"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(lnx::parseCommandLine(c.args).commandTail, c.tail);
  const auto line = lnx::parseCommandLine({"--com", "1=pty", "--drive", "D=/tmp", "--help"});
  EXPECT_EQ(line.settings.comPorts.at(1).line, "pty");
  EXPECT_EQ(line.settings.drives.at('D'), "/tmp");
  EXPECT_TRUE(line.showHelp);
  EXPECT_FALSE(line.showVersion);
  const auto version = lnx::parseCommandLine({"--version", "3"});
  EXPECT_TRUE(version.showVersion);
  EXPECT_EQ(version.commandTail, "3");
  // An option at the end without its value is an error, not an empty value.
  EXPECT_THROW(lnx::parseCommandLine({"--console"}), std::runtime_error);
}

} // namespace
