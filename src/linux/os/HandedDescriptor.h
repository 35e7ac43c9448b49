// A descriptor the door did not open (a socket or terminal a BBS hands over, stdin and
// stdout): its file status flags and, for a terminal, its settings as found, put back when
// the door is done with it, on every way out (destruction, std::exit). Both belong to the
// open file and the terminal, which the BBS shares, not to the door's number for it: a
// duplicate kept here reaches them still after the door's line has closed that number in
// a hang-up.
#pragma once
#include <termios.h>

namespace lnx {

class HandedDescriptor {
 public:
  // fd: the descriptor as handed over, before anything has changed it; one not open (a
  // closed stdout) has nothing to give back.
  explicit HandedDescriptor(int fd);
  ~HandedDescriptor();
  HandedDescriptor(const HandedDescriptor&) = delete;
  HandedDescriptor& operator=(const HandedDescriptor&) = delete;

  bool terminal() const { return terminal_; }
  const termios& settings() const { return settings_; }
  // Changes the terminal's settings for the run; false when they could not be set (or it
  // is no terminal).
  bool setTerminal(const termios& settings) const;
  // Puts the flags and the settings back and lets the open file go (once; later calls do
  // nothing). Async-signal-safe.
  void restore();

 private:
  int copy_ = -1; // the duplicate, -1 once restored
  int flags_ = -1;
  bool terminal_ = false;
  termios settings_{};
};

} // namespace lnx
