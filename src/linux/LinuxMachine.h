// The emulated PC attached to this Linux machine: the sysop's terminal as keyboard and
// console, the real clock, the host directories as DOS drives, and the caller's lines.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "linux/LinuxClock.h"
#include "linux/LinuxConsole.h"
#include "linux/LinuxKeyboard.h"
#include "linux/LinuxSerial.h"
#include "linux/MachineSettings.h"
#include "linux/MachineWaitParty.h"
#include "linux/PlainScreenSink.h"
#include "linux/StopKeyboard.h"
#include "linux/TerminalGuard.h"
#include "pc/Dos.h"
#include "pc/Pc.h"

namespace lnx {

class LinuxMachine {
 public:
  // Opens the lines (a listening line waits for its caller here) and takes the terminal.
  LinuxMachine(const CommandLine& commandLine, const LineOpener& openLine);
  ~LinuxMachine();
  LinuxMachine(const LinuxMachine&) = delete;
  LinuxMachine& operator=(const LinuxMachine&) = delete;

  pc::Pc& pc() { return *pc_; }
  // A line of text on the sysop's screen, outside the door.
  void tellSysop(const std::string& text);
  // Draws the last frame and gives the terminal back as it was.
  void finish();

 private:
  // The terminal the door opened itself, closed last (after the guard has restored it),
  // also when the constructor fails part way.
  struct OwnedDescriptor {
    int fd = -1;
    ~OwnedDescriptor();
  } ownTerminal_;
  int terminal_ = -1; // the sysop's terminal, or -1
  std::optional<TerminalGuard> guard_;
  std::unique_ptr<LinuxSerial> serial_;
  std::unique_ptr<LinuxConsole> console_;
  std::unique_ptr<PlainScreenSink> plainScreen_;
  std::unique_ptr<LinuxKeyboard> keyboard_;
  std::unique_ptr<StopKeyboard> stopKeyboard_;
  LinuxClock clock_;
  std::unique_ptr<MachineWaitParty> waitParty_;
  std::unique_ptr<pc::Dos> dos_;
  std::unique_ptr<pc::Pc> pc_;
};

// Drive mounts from the settings; the current directory becomes the current drive and
// directory (it is mounted as a drive of its own when no mount holds it).
pc::DriveMounts mountsFor(const MachineSettings& settings, const std::string& currentDirectory);

} // namespace lnx
