// The emulated PC attached to this Linux machine: the sysop's terminal as keyboard and
// console, the real clock, the host directories as DOS drives, and the caller's lines.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/MachineSettings.h"
#include "app/sysop/CallInfo.h"
#include "app/sysop/ChatKeyFilter.h"
#include "app/sysop/ChatTranscript.h"
#include "app/sysop/KeyWatchKeyboard.h"
#include "app/sysop/NodeStatusClock.h"
#include "app/sysop/PaneLineWatch.h"
#include "app/sysop/SysopPager.h"
#include "app/sysop/SysopWaitKeyboard.h"
#include "console/attach/AttachedConsole.h"
#include "console/views/LinuxConsole.h"
#include "console/views/LinuxKeyboard.h"
#include "console/views/PlainScreenSink.h"
#include "console/views/StopKeyboard.h"
#include "console/views/SysopView.h"
#include "console/views/TerminalView.h"
#include "linux/os/LinuxClock.h"
#include "linux/os/TerminalGuard.h"
#include "linux/port/LinuxSerial.h"
#include "linux/port/MachineWaitParty.h"
#include "linux/wait/DeadlineParty.h"
#include "linux/wait/MachineWait.h"
#include "pc/Dos.h"
#include "pc/Pc.h"

namespace lnx {

class LinuxMachine {
 public:
  // Takes the terminal and attaches the lines; a line opens (a listener waits for its
  // caller) only when the door raises DTR on its port. The door runs in currentDirectory
  // (empty: the process's own).
  LinuxMachine(const CommandLine& commandLine, const LineOpener& openLine,
               const std::string& currentDirectory = "");
  ~LinuxMachine();
  LinuxMachine(const LinuxMachine&) = delete;
  LinuxMachine& operator=(const LinuxMachine&) = delete;

  pc::Pc& pc() { return *pc_; }
  // What the door knows of the call, for the status line, the transcript and the page.
  void setCallInfo(CallInfoReader readCall) { readCall_ = std::move(readCall); }
  // A line for the sysop on the door's plain screen, where the door's own text ends, and
  // on standard error (unless that is the terminal the screen is drawn on).
  void tellSysop(const std::string& text);
  // A line for the sysop on a line of its own below the door's screen, written once
  // finish() has given the terminal back (nowhere when no screen is drawn).
  void noteBelowScreen(const std::string& text);
  // Draws the last frame, gives the terminal back as it was, then writes the notes.
  void finish();

 private:
  void takeSysopTerminal(const MachineSettings& settings);

  // The terminal the door opened itself, closed last (after the guard has restored it),
  // also when the constructor fails part way.
  struct OwnedDescriptor {
    int fd = -1;
    ~OwnedDescriptor();
  } ownTerminal_;
  void setUpSysopAway(const MachineSettings& settings, int channel);
  void chooseViews();
  void setUpTranscript(const MachineSettings& settings);
  // The call as the door knows it now (read again at each ask).
  const CallInfo& callInfo();
  bool standardErrorIsTheScreen() const;

  int terminal_ = -1;  // the sysop's terminal, or -1
  bool drawn_ = false; // the door's screen is drawn on terminal_
  std::vector<std::string> notes_;
  std::optional<TerminalGuard> guard_;
  MachineSettings settings_;
  CallInfoReader readCall_;
  CallInfo call_; // the last read
  struct StatusShown {
    CallInfo call; // as read, and whether the line still has its caller
    bool online = false;
    std::string text;
  };
  std::optional<StatusShown> statusShown_; // the status line's text and the call it shows
  // The one wait, which every party below joins: it outlives them all.
  MachineWait wait_;
  std::unique_ptr<LinuxKeyboard> keyboard_;
  // Every view the console is drawn on; the two kinds the machine talks to, when shown.
  std::vector<std::unique_ptr<SysopView>> views_;
  AttachedConsole* attached_ = nullptr;  // the console on a socket
  TerminalView* terminalView_ = nullptr; // the sysop's own terminal
  std::unique_ptr<SysopPager> pager_;
  NodeStatusClock nodeStatus_; // for the desk's watchers of the socket
  std::unique_ptr<ChatTranscript> transcript_;
  std::unique_ptr<PaneLineWatch> lineWatch_;
  std::unique_ptr<LinuxSerial> serial_;
  std::unique_ptr<LinuxConsole> console_;
  std::unique_ptr<PlainScreenSink> plainScreen_;
  std::unique_ptr<StopKeyboard> stopKeyboard_;
  std::unique_ptr<SysopWaitKeyboard> waitKeyboard_;
  std::unique_ptr<DeadlineParty> sysopDeadline_;
  std::unique_ptr<KeyWatchKeyboard> watchKeyboard_;
  std::unique_ptr<ChatKeyFilter> chatKeys_;
  LinuxClock clock_;
  std::unique_ptr<MachineWaitParty> waitParty_;
  std::unique_ptr<pc::Dos> dos_;
  std::unique_ptr<pc::Pc> pc_;
};

// Drive mounts from the settings; the current directory becomes the current drive and
// directory (it is mounted as a drive of its own when no mount holds it).
pc::DriveMounts mountsFor(const MachineSettings& settings, const std::string& currentDirectory);

} // namespace lnx
