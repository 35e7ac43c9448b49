#include "linux/os/Signals.h"

#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <vector>

namespace lnx {

std::atomic<int> signals::caughtSignal{0};
using signals::caughtSignal;

namespace {

// Caught whatever was in force before.
constexpr std::array kStopSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGWINCH};
// Caught whatever was in force before: continuing is still the kernel's part.
constexpr int kContinueSignal = SIGCONT;
// Caught only while it would still stop the process.
constexpr int kTerminalStopSignal = SIGTSTP;
// Caught only while they would still end the process.
constexpr std::array kOtherEndingSignals = {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                                            SIGXCPU, SIGIO,   SIGPWR,  SIGSTKFLT};

struct Caught {
  int signalNumber;
  struct sigaction previous;
};

std::atomic<bool> windowResized{false};
std::atomic<bool> continued{false};
std::atomic<SignalHook> hook{nullptr};
std::atomic<SignalHook> stopHook{nullptr};
std::atomic<int> wakeRead{-1};
std::atomic<int> wakeWrite{-1};
int installCount = 0;
std::vector<Caught> caughtSignals;

// The terminal is given back before the stop, as the shell expects to find it. SIGSTOP
// rather than the default action of SIGTSTP: that one the kernel drops in a process
// group with no job-control shell above it (a door run from a script), and a sysop who
// sent it wants the door stopped.
void stopForTheTerminal() {
  if (SignalHook giveBack = stopHook.load()) {
    giveBack();
  }
  raise(SIGSTOP);
  // Once continued; the stop may have been dropped, the terminal is taken again anyway.
  continued = true;
}

void onSignal(int signalNumber) {
  int savedErrno = errno;
  if (signalNumber == SIGWINCH) {
    windowResized = true;
  } else if (signalNumber == kContinueSignal) {
    continued = true;
  } else if (signalNumber == kTerminalStopSignal) {
    stopForTheTerminal();
  } else {
    if (SignalHook restore = hook.load()) {
      restore();
    }
    caughtSignal = signalNumber;
  }
  char wake = 1;
  [[maybe_unused]] ssize_t n = ::write(wakeWrite.load(), &wake, 1);
  errno = savedErrno;
}

void openWakePipe() {
  if (wakeRead.load() >= 0) {
    return;
  }
  int fds[2];
  if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
    wakeRead = fds[0];
    wakeWrite = fds[1];
  }
}

// The default action (to end or to stop the process) is in force.
bool defaultInForce(int signalNumber) {
  struct sigaction current {};
  return sigaction(signalNumber, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
         current.sa_handler == SIG_DFL;
}

std::vector<int> signalsToCatch() {
  std::vector<int> signals(kStopSignals.begin(), kStopSignals.end());
  signals.push_back(kContinueSignal);
  if (defaultInForce(kTerminalStopSignal)) {
    signals.push_back(kTerminalStopSignal);
  }
  std::vector<int> others(kOtherEndingSignals.begin(), kOtherEndingSignals.end());
  for (int realTime = SIGRTMIN; realTime <= SIGRTMAX; ++realTime) {
    others.push_back(realTime);
  }
  for (int other : others) {
    if (defaultInForce(other)) {
      signals.push_back(other);
    }
  }
  return signals;
}

} // namespace

void installSignalHandlers() {
  if (installCount++ > 0) {
    return;
  }
  openWakePipe();
  const std::vector<int> signals = signalsToCatch();
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  for (int signalNumber : signals) {
    sigaddset(&action.sa_mask, signalNumber);
  }
  action.sa_flags = SA_RESTART;
  caughtSignals.clear();
  for (int signalNumber : signals) {
    Caught caught{signalNumber, {}};
    sigaction(signalNumber, &action, &caught.previous);
    caughtSignals.push_back(caught);
  }
}

void removeSignalHandlers() {
  if (installCount == 0 || --installCount > 0) {
    return;
  }
  for (const Caught& caught : caughtSignals) {
    sigaction(caught.signalNumber, &caught.previous, nullptr);
  }
  caughtSignals.clear();
}

void clearPendingSignal() { caughtSignal = 0; }

bool takeWindowResize() { return windowResized.exchange(false); }

bool takeContinued() { return continued.exchange(false); }

int signalDescriptor() { return wakeRead.load(); }

void drainSignalDescriptor() {
  char buffer[64];
  int fd = wakeRead.load();
  while (fd >= 0 && ::read(fd, buffer, sizeof buffer) > 0) {
  }
}

void setSignalHook(SignalHook restore) { hook = restore; }

void setStopHook(SignalHook giveBack) { stopHook = giveBack; }

std::string signalName(int signalNumber) {
  if (signalNumber >= SIGRTMIN && signalNumber <= SIGRTMAX) {
    return "RTMIN+" + std::to_string(signalNumber - SIGRTMIN);
  }
  const char* name = sigabbrev_np(signalNumber);
  return name != nullptr ? name : std::to_string(signalNumber);
}

} // namespace lnx
