#pragma once
#include <string>

#include "linux/LineSetting.h"
#include "linux/LinuxLine.h"

namespace lnx {

// How long the caller's terminal has to answer; one that has not by then is taken for
// a CP437 terminal (or for no terminal at all, which is the same to the door).
constexpr int kCharsetProbeBoundMs = 1000;

struct CharsetProbeResult {
  LineCharset charset = LineCharset::Cp437;
  // What the caller typed while the terminal was asked, for the door to read first.
  std::string typed;
};

// Asks the terminal on the line whether it speaks UTF-8, before the door starts: with
// the cursor saved, it reports the cursor's position, is sent "\xc3\xa9" and reports it
// again. A UTF-8 terminal shows one character (one column on); a CP437 terminal shows
// two glyphs (two columns on). Then the cursor goes back and the columns drawn are
// blanked, so nothing of the question stays on the caller's screen. Waits in poll()
// for at most boundMs; throws LineWaitInterrupted when interruptFd becomes readable
// first.
CharsetProbeResult probeCharset(LinuxLine& line, int interruptFd,
                                int boundMs = kCharsetProbeBoundMs);

} // namespace lnx
