#pragma once
// A child the test forks to run a program as a BBS runs a door, and its end: waited for
// within a bound, never blocking on a child that hangs.
#include <sys/types.h>

#include <optional>

#include "support/Tmux.h"

namespace e2e {

// In a child just forked: a session of its own with no controlling terminal, standard
// input and output on /dev/null.
void detachFromTerminal();

// Waits, within the bound, for the child to end and reaps it: its wait status, or nothing
// while it still runs.
std::optional<int> reapWithin(pid_t child, Millis bound = kWaitBound);

// The exit code a wait status holds; nothing for a child ended by a signal.
std::optional<int> exitCodeOf(int waitStatus);

} // namespace e2e
