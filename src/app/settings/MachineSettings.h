#pragma once
// The machine settings: what the emulated PC is attached to on this Linux machine.
//
// The settings file (default "gm_dt10.ini" in the door's directory) holds one setting
// per line; "#" starts a comment. The same settings can be given as options.
//
//   drive C=/srv/bbs           a DOS drive and the host directory that is its root
//   com 1=telnet-listen:127.0.0.1:2323 base=0x3F8 irq=4
//                              a serial port: its line, and its UART's base and IRQ
//                              (ports 1..4 default to the PC's standard base and IRQ;
//                              ports above 8 are served by the extended INT 14h driver)
//   console tty|none|unix:PATH the sysop's keyboard and screen on the terminal, or none at
//                              all (the door then ends when its caller hangs up); default
//                              tty, but none with a stdio line, whose terminal is the
//                              caller's; tty is refused on the caller's own terminal;
//                              unix:PATH serves them on a Unix socket for `gm_dt10 attach`
//                              (see SysopSettings.h)
//   driver fossil|extended|none  the serial driver loaded on INT 14h: a FOSSIL driver for
//                              ports 1..8, or the extended driver for ports above 8
//                              (default: extended when a port above 8 is set, else fossil)
//   dropfile PATH              run on the call a BBS's drop file describes (DOOR32.SYS,
//                              DOOR.SYS or DORINFOn.DEF) instead of the host's own files;
//                              the caller's line: a com setting when one is given (a
//                              "dropfile" line there takes the file's line with its
//                              settings), else the socket the file names, else stdio
//                              when a caller is on it: stdin a socket, a pipe, or a
//                              terminal that is not the sysop's (the sysop's only when
//                              "console tty" is named); else a local call
//
// The settings of SysopSettings.h (sysop-wait, page-command, transcript, log) and of
// DropFileSettings.h (dropfile-name shown|alias|real, name-case as-written|proper,
// dropfile-time minutes|seconds, node N) belong here too. Options: --com N=LINE[ base=B
// irq=I], --drive X=DIR, --console C, --driver D, --dropfile PATH, --dropfile-name W,
// --name-case C, --dropfile-time T, --node N,
// --settings FILE, --help, --version. The first argument that does not begin with "--", or everything
// after "--", is the DOS command tail, so that "gm_dt10 -1" ends silently as on DOS.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/DropFileSettings.h"
#include "app/settings/SysopSettings.h"
#include "linux/port/ComPortSetting.h"
#include "pc/Int14Driver.h"

namespace lnx {

struct MachineSettings {
  std::map<char, std::string> drives;     // drive letter -> host directory
  std::map<int, ComPortSetting> comPorts; // port number -> setting
  bool consoleOnTerminal = true;
  bool consoleNamed = false; // "console" given: a stdio line then keeps the one named
  // Empty: the extended driver when a port above 8 is set, else a FOSSIL driver.
  std::optional<pc::Int14Driver> driver;
  std::string dropFile; // DOOR32.SYS, DOOR.SYS or DORINFOn.DEF describing the call
  DropFileSettings dropFileReading;
  SysopSettings sysop;
};

struct CommandLine {
  MachineSettings settings;
  std::string commandTail;
  bool showHelp = false;
  bool showVersion = false;
};

// Reads settings text into `settings` (later lines override earlier ones). Throws
// std::runtime_error naming the line on a bad setting.
void readSettingsText(const std::string& text, const std::string& origin,
                      MachineSettings& settings);
// Parses argv: the settings file first (the default one when present), then the options.
CommandLine parseCommandLine(const std::vector<std::string>& args);
std::string usageText();

} // namespace lnx
