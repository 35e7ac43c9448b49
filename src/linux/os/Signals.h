// The signals that would end the process, caught instead of killing it, and the window
// size change (SIGWINCH): a handler puts the terminal back at once, records the signal
// and wakes a poll() through a self-pipe. The main flow decides what the door does
// about it (it ends the chat as the sysop's ESC would).
//
// Job control: SIGCONT is recorded and wakes the poll() too, so that the main flow takes
// the terminal again (a shell set its own modes while the process was stopped) and
// redraws it. SIGTSTP, while its default is in force, gives the terminal back (the stop
// hook) and stops the process; it counts as continued once it runs again.
//
// Caught: the door's stop signals (TERM, HUP, INT, QUIT) always; the others whose
// default is to end the process (USR1, USR2, ALRM, VTALRM, PROF, XCPU, POLL, PWR,
// STKFLT and the real-time ones) while that default is still in force, so a handler
// set up before the door's (a profiler's SIGPROF) or an ignore inherited from the
// parent stays as it was. Not caught: SIGPIPE and SIGXFSZ, which the entry point
// ignores (a write then fails with EPIPE or EFBIG, a hung-up caller or a full disk the
// door already handles), and the faults (SEGV, BUS, ILL, FPE, ABRT, TRAP, SYS), after
// which no door code can run safely.
#pragma once
#include <atomic>
#include <string>

namespace lnx {

// Installs the handlers (counted: the last removeSignalHandlers puts the previous
// actions back).
void installSignalHandlers();
void removeSignalHandlers();

namespace signals {
extern std::atomic<int> caughtSignal;
}

// The last ending signal caught, 0 when none. Inline: a line asks at every port access.
inline int pendingSignal() { return signals::caughtSignal.load(); }
void clearPendingSignal();
// True once after the terminal window changed size.
bool takeWindowResize();
// True once after the process was continued (SIGCONT, or back from SIGTSTP).
bool takeContinued();

// Readable after any caught signal; drainSignalDescriptor empties it. -1 before
// the first installSignalHandlers.
int signalDescriptor();
void drainSignalDescriptor();

// Run first by every handler; it must be async-signal-safe (the terminal guard's
// restore).
using SignalHook = void (*)();
void setSignalHook(SignalHook hook);
// Run by SIGTSTP's handler before the process stops; async-signal-safe too (the terminal
// guard's giving back, which leaves it in force).
void setStopHook(SignalHook hook);

// "TERM", "USR1", "RTMIN+3": the signal's name without its SIG.
std::string signalName(int signalNumber);

} // namespace lnx
