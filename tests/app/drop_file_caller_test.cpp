// The caller's line as each Linux BBS hands it over: what the drop file says (comm type,
// handle, COM0), what the door's stdin is, and what the sysop named, on real descriptors.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/dropfile/DropFileCaller.h"
#include "app/settings/StartRefused.h"
#include "support/DropFileText.h"
#include "support/StdinAs.h"

namespace {

using dropfiletext::door32SysText;
using dropfiletext::doorSysText;
using dropfiletext::dorInfoText;

// The descriptors a BBS may leave the door, opened once for the table.
struct Descriptors {
  // -1 means not opened. An end that could not be opened keeps it, and closing -1 fails without
  // touching another descriptor.
  int socket[2] = {-1, -1};
  int pipe[2] = {-1, -1};
  int master = -1;
  int slave = -1;
  int null = -1;
  int file = -1;
  Descriptors() {
    // Close-on-exec keeps these descriptors out of any program started while the table runs.
    socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, socket);
    pipe2(pipe, O_CLOEXEC);
    // Both ends count as terminals but are different ones. That is what lets a row give the master
    // as the handle while stdin is the slave, and expect the handle to be used.
    openpty(&master, &slave, nullptr, nullptr, nullptr);
    null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    FILE* temporary = tmpfile();
    // fclose closes the stream's own descriptor, so a duplicate is taken first. The temporary file
    // has no name left and lasts until the duplicate is closed.
    file = dup(fileno(temporary));
    fclose(temporary);
  }
  ~Descriptors() {
    for (int fd : {socket[0], socket[1], pipe[0], pipe[1], master, slave, null, file})
      close(fd);
  }
};

enum class Fd { None, Socket, Pipe, Master, Slave, File, Null, Closed, Stdin };

// Turns a row's word into a number. The descriptors come by reference because a copy would close
// them all when it was destroyed.
int descriptorOf(Fd which, const Descriptors& fds) {
  switch (which) {
  case Fd::None:
    return -1;
  case Fd::Socket:
    return fds.socket[0];
  case Fd::Pipe:
    return fds.pipe[0];
  case Fd::Master:
    return fds.master;
  case Fd::Slave:
    return fds.slave;
  case Fd::File:
    return fds.file;
  case Fd::Null:
    return fds.null;
  case Fd::Closed:
    // A number the test does not open. The row for a handle that is not open expects this same
    // number in the refusal, so the two must change together.
    return 977;
  case Fd::Stdin:
    // Gives just the number 0; what lies behind it is whatever the row has put on stdin by the
    // time the caller is settled.
    return STDIN_FILENO;
  }
  return -1;
}

enum class File { Door32, DoorSysCom0, DoorSysCom1, DorInfoCom0 };
// What the sysop said about the console. NotNamed leaves the console on the terminal without
// anyone having asked for it, which is why a pty on stdin may still be the caller's line there but
// not under Tty.
enum class Console { NotNamed, Tty, None };

// Builds the call through the real readers. Only DOOR32.SYS can carry a comm type and a handle, so
// the other kinds ignore both arguments.
lnx::DropFileCall callFor(File file, const char* commType, int handle) {
  switch (file) {
  case File::Door32:
    return lnx::readDoor32Sys(
        door32SysText({.commType = commType, .handle = std::to_string(handle)}));
  case File::DoorSysCom0:
    return lnx::readDoorSys(doorSysText({.comPort = "COM0:"}));
  case File::DoorSysCom1:
    return lnx::readDoorSys(doorSysText({.comPort = "COM1:"}));
  case File::DorInfoCom0:
    // The node is passed in, because a DORINFO text has none of its own.
    return lnx::readDorInfo(dorInfoText({.comPort = "COM0"}), 3);
  }
  return {};
}

// The rows fix an order of choice. A line the sysop gave wins, then an open socket, terminal or
// pipe named by the handle, even with comm type 0. A handle that is the same terminal as stdin
// becomes stdio. With comm type 0 or COM0 and no usable handle, stdin is taken if a caller can be
// on it; otherwise the call is local. Type 2 without a usable handle is refused.
TEST(DropFileCaller, EachBbsHandOffRunsOnTheLineItMeans) {
  // Lives through the whole loop, since the rows share these descriptors and settling a call must
  // leave them open for the next row.
  const Descriptors fds;
  const struct {
    const char* name;
    File file;
    const char* commType;
    Fd handle;
    Fd stdinIs;
    const char* com; // --com 1=..., "" for none
    Console console;
    // The line COM1 gets ("%" the handle's number), "" for a local call, or what the
    // refusal says after "refused:".
    std::string line;
  } rows[] = {
      {"Synchronet socket door", File::Door32, "2", Fd::Socket, Fd::Null, "", Console::NotNamed,
       "fd:%"},
      {"WWIV: comm type 0 and the caller's socket", File::Door32, "0", Fd::Socket, Fd::Null, "",
       Console::NotNamed, "fd:%"},
      {"a socket wins over a caller on stdio", File::Door32, "0", Fd::Socket, Fd::Slave, "",
       Console::NotNamed, "fd:%"},
      {"comm type 1 with a socket", File::Door32, "1", Fd::Socket, Fd::Null, "", Console::NotNamed,
       "fd:%"},
      {"Synchronet stdio door: comm type 0 on a pty", File::Door32, "0", Fd::None, Fd::Slave, "",
       Console::NotNamed, "stdio"},
      {"comm type 0, stdin a pipe", File::Door32, "0", Fd::None, Fd::Pipe, "", Console::NotNamed,
       "stdio"},
      {"comm type 0, stdin a socket", File::Door32, "0", Fd::None, Fd::Socket, "",
       Console::NotNamed, "stdio"},
      {"comm type 0, no caller on stdin", File::Door32, "0", Fd::None, Fd::Null, "",
       Console::NotNamed, ""},
      {"comm type 0 on the sysop's named terminal", File::Door32, "0", Fd::None, Fd::Slave, "",
       Console::Tty, ""},
      {"comm type 0 on a pty, console elsewhere", File::Door32, "0", Fd::None, Fd::Slave, "",
       Console::None, "stdio"},
      {"comm type 0, a handle not open", File::Door32, "0", Fd::Closed, Fd::Slave, "",
       Console::NotNamed, "stdio"},
      {"Mystic: comm type 2, the handle stdin's pty", File::Door32, "2", Fd::Stdin, Fd::Slave, "",
       Console::NotNamed, "stdio"},
      {"the handle another descriptor of stdin's pty", File::Door32, "2", Fd::Slave, Fd::Slave, "",
       Console::NotNamed, "stdio"},
      {"the handle stdin, a pipe", File::Door32, "2", Fd::Stdin, Fd::Pipe, "", Console::NotNamed,
       "stdio"},
      {"the handle the sysop's named terminal", File::Door32, "2", Fd::Stdin, Fd::Slave, "",
       Console::Tty, "refused:--console tty"},
      {"the handle another terminal", File::Door32, "2", Fd::Master, Fd::Slave, "",
       Console::NotNamed, "fd:%"},
      {"the handle a pipe", File::Door32, "2", Fd::Pipe, Fd::Null, "", Console::NotNamed, "fd:%"},
      {"the handle a file", File::Door32, "2", Fd::File, Fd::Null, "", Console::NotNamed,
       "refused:no socket, terminal or pipe"},
      {"the handle /dev/null", File::Door32, "2", Fd::Null, Fd::Slave, "", Console::NotNamed,
       "refused:no socket, terminal or pipe"},
      {"the handle not open", File::Door32, "2", Fd::Closed, Fd::Null, "", Console::NotNamed,
       "refused:descriptor 977, is not open"},
      {"ENiGMA socket mode: comm type 2, handle -1", File::Door32, "2", Fd::None, Fd::Slave, "",
       Console::NotNamed, "refused:--com 1=LINE"},
      {"--com wins on a local call", File::Door32, "0", Fd::None, Fd::Null,
       "tcp-connect:127.0.0.1:4000", Console::NotNamed, "tcp-connect:127.0.0.1:4000"},
      {"--com wins over a socket", File::Door32, "2", Fd::Socket, Fd::Null, "stdio",
       Console::NotNamed, "stdio"},
      {"dropfile takes the socket with its settings", File::Door32, "2", Fd::Socket, Fd::Null,
       "dropfile,auto", Console::NotNamed, "fd:%,auto"},
      {"dropfile takes stdio with its settings", File::Door32, "0", Fd::None, Fd::Pipe,
       "dropfile,utf8,rawkeys", Console::NotNamed, "stdio,utf8,rawkeys"},
      {"dropfile on a local call", File::Door32, "0", Fd::None, Fd::Null, "dropfile,auto",
       Console::NotNamed, ""},
      {"DOOR.SYS COM0 on a pty", File::DoorSysCom0, "", Fd::None, Fd::Slave, "", Console::NotNamed,
       "stdio"},
      {"DOOR.SYS COM0, no caller", File::DoorSysCom0, "", Fd::None, Fd::Null, "", Console::NotNamed,
       ""},
      {"DOOR.SYS COM1 without --com", File::DoorSysCom1, "", Fd::None, Fd::Slave, "",
       Console::NotNamed, "refused:--com 1=LINE"},
      {"DORINFO COM0 on a pipe", File::DorInfoCom0, "", Fd::None, Fd::Pipe, "", Console::NotNamed,
       "stdio"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const int handle = descriptorOf(row.handle, fds);
    const lnx::DropFileCall call = callFor(row.file, row.commType, handle);
    lnx::MachineSettings settings;
    // Indexing comPorts creates the entry, so without a line from the sysop it must not be
    // touched: the port then has to come from settleDropFileCaller alone.
    if (*row.com != '\0') {
      settings.comPorts[1].line = row.com;
      // Text and parsed setting are stored as a pair, and both are compared again after the call.
      settings.comPorts[1].lineSetting = lnx::parseLineSetting(row.com);
      settings.comPorts[1].baseAddress = 0x3F8;
    }
    // NotNamed gives false and true, Tty gives true and true, None gives true and false. The case
    // of false and false does not occur.
    settings.consoleNamed = row.console != Console::NotNamed;
    settings.consoleOnTerminal = row.console != Console::None;
    // A named object, so that the row's stdin stays in place until the end of this pass; settling
    // the caller looks at stdin itself.
    const testfiles::StdinAs stdinIs(descriptorOf(row.stdinIs, fds));
    std::string expected = row.line;
    // The handle's number is known only at run time. With handle 7, "fd:%,auto" becomes
    // "fd:7,auto".
    if (const auto at = expected.find('%'); at != std::string::npos)
      expected.replace(at, 1, std::to_string(handle));
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // text begins with the mark.
    if (expected.rfind("refused:", 0) == 0) {
      try {
        lnx::settleDropFileCaller(call, settings);
        ADD_FAILURE() << "not refused";
      } catch (const lnx::StartRefused& refused) {
        // The mark "refused:" is 8 characters long; what follows it must appear somewhere in the
        // message.
        EXPECT_NE(std::string(refused.what()).find(expected.substr(8)), std::string::npos)
            << refused.what();
      }
      // After a refusal there is no caller to check, so the row ends here.
      continue;
    }
    const lnx::DropFileCaller caller = lnx::settleDropFileCaller(call, settings);
    // A local call has channel 0 and no port. Any port given for the drop file's line must be gone
    // as well, as the row with "dropfile,auto" on a local call shows.
    if (expected.empty()) {
      EXPECT_EQ(caller.channel, 0);
      EXPECT_EQ(caller.comPort, 0);
      EXPECT_TRUE(settings.comPorts.empty());
      continue;
    }
    EXPECT_EQ(caller.channel, call.node);
    EXPECT_EQ(caller.comPort, 1);
    // Also holds for rows without a line from the sysop, so a port made for the caller gets the
    // usual COM1 address without being told.
    EXPECT_EQ(caller.baseAddress, 0x3F8);
    // Stops the test here if the port is not alone, before the entry is looked up.
    ASSERT_EQ(settings.comPorts.size(), 1u);
    EXPECT_EQ(settings.comPorts.at(1).line, expected);
    // The stored setting must match the new text. If only the text were replaced, the port would
    // still be set up as "dropfile".
    EXPECT_EQ(settings.comPorts.at(1).lineSetting, lnx::parseLineSetting(expected));
  }
}

// A "dropfile" port keeps its own place on the bus, and a higher one is never opened.
TEST(DropFileCaller, TheDropFilesLineTakesThePortNamedForIt) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  lnx::MachineSettings settings;
  settings.comPorts[2].line = "dropfile,bps=2400";
  settings.comPorts[2].lineSetting = lnx::parseLineSetting("dropfile,bps=2400");
  // Neither this address nor the interrupt is the usual one for COM2, so the checks below can tell
  // a place that was kept from a default filled in.
  settings.comPorts[2].baseAddress = 0x2E8;
  settings.comPorts[2].irq = 5;
  // A second port asking for the same line. The call has just one line to give, so the lower port
  // gets it and this entry must disappear.
  settings.comPorts[4].line = "dropfile";
  settings.comPorts[4].lineSetting = lnx::parseLineSetting("dropfile");
  const lnx::DropFileCaller caller = lnx::settleDropFileCaller(
      lnx::readDoor32Sys(door32SysText({.handle = std::to_string(ends[0])})), settings);
  EXPECT_EQ(caller.comPort, 2);
  EXPECT_EQ(caller.baseAddress, 0x2E8);
  EXPECT_EQ(caller.irq, 5);
  ASSERT_EQ(settings.comPorts.size(), 1u);
  // Only the word "dropfile" is replaced; the options after it stay, in the text and in the parsed
  // speed.
  EXPECT_EQ(settings.comPorts.at(2).line, "fd:" + std::to_string(ends[0]) + ",bps=2400");
  EXPECT_EQ(settings.comPorts.at(2).lineSetting.bitsPerSecond, 2400u);
  // The test owns both ends of the pair and closes them itself.
  close(ends[0]);
  close(ends[1]);
}

// Without a drop file a "dropfile" line has no line to take: refused before the door runs.
TEST(DropFileCaller, ADropFileLineWithoutADropFileIsRefused) {
  lnx::MachineSettings settings;
  // Only the parsed setting is filled in and the line's text stays empty, so the refusal must go
  // by the setting.
  settings.comPorts[1].lineSetting = lnx::parseLineSetting("stdio");
  EXPECT_NO_THROW(lnx::refuseDropFileLinesLeft(settings));
  // The port with stdio is still there, so the refusal must pick out port 3 and name it, not
  // merely object to the settings as a whole.
  settings.comPorts[3].lineSetting = lnx::parseLineSetting("dropfile,auto");
  try {
    lnx::refuseDropFileLinesLeft(settings);
    ADD_FAILURE() << "not refused";
  } catch (const lnx::StartRefused& refused) {
    EXPECT_NE(std::string(refused.what()).find("com 3=dropfile"), std::string::npos)
        << refused.what();
  }
}

} // namespace
