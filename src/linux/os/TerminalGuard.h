// Holds the sysop's terminal in raw mode for the run and puts back the exact
// settings it found on every way out: destruction, std::exit, and the ending
// signals (see Signals.h). A stop for the terminal (SIGTSTP) gives the settings back
// for the while; takeAgain() puts the raw ones back once the process is continued.
#pragma once
#include <termios.h>

namespace lnx {

class TerminalGuard {
 public:
  // fd: the controlling terminal (0 or an open /dev/tty), not owned. Throws
  // std::system_error when it is not a terminal. One guard at a time.
  explicit TerminalGuard(int fd);
  ~TerminalGuard();
  TerminalGuard(const TerminalGuard&) = delete;
  TerminalGuard& operator=(const TerminalGuard&) = delete;

  // Puts the saved settings back now (once; later calls do nothing). Also resets
  // the colors and shows the cursor.
  void restore();

  // After the process was continued (Signals.h, takeContinued): the raw settings again,
  // when a guard is in force and has not restored the terminal yet. A shell may have set
  // its own while the process was stopped.
  static void takeAgain();

  // The raw settings applied: cfmakeraw (no echo, no line editing, no output
  // processing, no flow control) with ISIG off, so that Ctrl-C reaches the door as
  // the byte 3.
  static termios rawFrom(const termios& saved);
};

} // namespace lnx
