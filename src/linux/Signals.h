// The signals that end a run (SIGTERM, SIGHUP, SIGINT, SIGQUIT) and the window
// size change (SIGWINCH), caught instead of killing the process: a handler puts
// the terminal back at once, records the signal and wakes a poll() through a
// self-pipe. The main flow decides what the door does about it.
#pragma once

namespace lnx {

// Installs the handlers (counted: the last removeSignalHandlers puts the previous
// actions back).
void installSignalHandlers();
void removeSignalHandlers();

// The last ending signal caught, 0 when none.
int pendingSignal();
void clearPendingSignal();
// True once after the terminal window changed size.
bool takeWindowResize();

// Readable after any caught signal; drainSignalDescriptor empties it. -1 before
// the first installSignalHandlers.
int signalDescriptor();
void drainSignalDescriptor();

// Run first by every handler; it must be async-signal-safe (the terminal guard's
// restore).
using SignalHook = void (*)();
void setSignalHook(SignalHook hook);

} // namespace lnx
