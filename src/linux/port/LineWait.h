#pragma once
#include "linux/line/LinuxLine.h"

namespace lnx {

// One wait on a single line outside the machine (the character-set probe before the door
// has the line, tests): up to timeoutMs for the line's descriptors or interruptFd, then
// the line takes what arrived. False when nothing happened, or at once when the line has
// nothing to watch (it has hung up). Throws LineWaitInterrupted when interruptFd became
// readable.
bool waitOnLine(LinuxLine& line, int timeoutMs, int interruptFd = -1);

} // namespace lnx
