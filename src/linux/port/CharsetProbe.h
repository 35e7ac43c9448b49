#pragma once
#include <cstddef>
#include <string>

#include "linux/port/LineSetting.h"
#include "linux/line/LinuxLine.h"

namespace lnx {

// How long the caller's terminal has to answer; one that has not by then is taken for
// a CP437 terminal (or for no terminal at all, which is the same to the door).
constexpr int kCharsetProbeBoundMs = 1000;

// What the caller may type while the terminal is asked and have it kept for the door:
// more than a fast typist sends in that second. Beyond it the probe reads no more and
// the line's own buffers (the socket) hold the rest until the door takes it.
constexpr std::size_t kCharsetProbeTypeAheadBytes = 4096;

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
// first. A caller who types kCharsetProbeTypeAheadBytes before the answers come ends
// the question early: the answers are behind what was typed, and the line is taken
// for CP437.
CharsetProbeResult probeCharset(LinuxLine& line, int interruptFd,
                                int boundMs = kCharsetProbeBoundMs);

} // namespace lnx
