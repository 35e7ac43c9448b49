/*
 * Turns caught signals into flags the main flow can poll. The handler stores which kind of signal
 * came, then writes a byte to a non-blocking pipe, so a poll() on its read end wakes. The main
 * flow drains the pipe and reads the flags separately; draining clears neither of them.
 */
#include "linux/Signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>

namespace lnx {
namespace {

constexpr std::array<int, 5> kCaughtSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGWINCH};

std::atomic<int> caughtSignal{0};
std::atomic<bool> windowResized{false};
std::atomic<SignalHook> hook{nullptr};
std::atomic<int> wakeRead{-1};
std::atomic<int> wakeWrite{-1};
int installCount = 0;
std::array<struct sigaction, kCaughtSignals.size()> previousActions{};

void onSignal(int signalNumber) {
  // The interrupted code may be about to read errno, and write() or the hook can change it.
  int savedErrno = errno;
  if (signalNumber == SIGWINCH) {
    windowResized = true;
  } else {
    if (SignalHook restore = hook.load()) {
      restore();
    }
    // Stored before the pipe is written, so a reader woken by the byte already finds the signal.
    caughtSignal = signalNumber;
  }
  char wake = 1;
  // A full pipe loses this byte harmlessly: the unread ones already keep the descriptor readable.
  [[maybe_unused]] ssize_t n = ::write(wakeWrite.load(), &wake, 1);
  errno = savedErrno;
}

void openWakePipe() {
  // The pipe outlives removeSignalHandlers(), so a later install reuses the same descriptors.
  if (wakeRead.load() >= 0) {
    return;
  }
  int fds[2];
  if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
    wakeRead = fds[0];
    wakeWrite = fds[1];
  }
}

} // namespace

void installSignalHandlers() {
  if (installCount++ > 0) {
    return;
  }
  openWakePipe();
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  for (int caught : kCaughtSignals) {
    // Blocking the whole set while the handler runs keeps one caught signal from interrupting
    // another's hook.
    sigaddset(&action.sa_mask, caught);
  }
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < kCaughtSignals.size(); ++i) {
    sigaction(kCaughtSignals[i], &action, &previousActions[i]);
  }
}

void removeSignalHandlers() {
  // An unmatched call is ignored rather than driving the count below 0.
  if (installCount == 0 || --installCount > 0) {
    return;
  }
  for (size_t i = 0; i < kCaughtSignals.size(); ++i) {
    sigaction(kCaughtSignals[i], &previousActions[i], nullptr);
  }
}

int pendingSignal() { return caughtSignal.load(); }

void clearPendingSignal() { caughtSignal = 0; }

bool takeWindowResize() { return windowResized.exchange(false); }

int signalDescriptor() { return wakeRead.load(); }

void drainSignalDescriptor() {
  char buffer[64];
  int fd = wakeRead.load();
  while (fd >= 0 && ::read(fd, buffer, sizeof buffer) > 0) {
  }
}

void setSignalHook(SignalHook restore) { hook = restore; }

} // namespace lnx
