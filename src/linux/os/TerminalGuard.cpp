#include "linux/os/TerminalGuard.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "linux/os/Signals.h"

namespace lnx {
namespace {

constexpr char kLeaveSequence[] = "\x1b[0m\x1b[?25h"; // colors reset, cursor shown

// Read by signal handlers: plain data written before `active` is set.
int guardedFd = -1;
termios savedSettings{};
termios rawSettings{};
std::atomic<bool> active{false};
bool exitHookRegistered = false;

// Async-signal-safe: tcsetattr and write only.
void restoreSavedSettings() {
  if (active.exchange(false)) {
    tcsetattr(guardedFd, TCSANOW, &savedSettings);
    [[maybe_unused]] ssize_t n = ::write(guardedFd, kLeaveSequence, sizeof kLeaveSequence - 1);
  }
}

// Before a stop: the terminal as it was found, the guard still in force to take it again.
void giveBackForStop() {
  if (active.load()) {
    tcsetattr(guardedFd, TCSANOW, &savedSettings);
    [[maybe_unused]] ssize_t n = ::write(guardedFd, kLeaveSequence, sizeof kLeaveSequence - 1);
  }
}

} // namespace

termios TerminalGuard::rawFrom(const termios& saved) {
  termios raw = saved;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

TerminalGuard::TerminalGuard(int fd) {
  if (active.load()) {
    throw std::logic_error("a terminal guard is already in force");
  }
  termios saved;
  std::memset(&saved, 0, sizeof saved);
  if (tcgetattr(fd, &saved) != 0) {
    throw std::system_error(errno, std::generic_category(), "terminal settings");
  }
  guardedFd = fd;
  savedSettings = saved;
  rawSettings = rawFrom(saved);
  if (!exitHookRegistered) {
    std::atexit(restoreSavedSettings);
    exitHookRegistered = true;
  }
  setSignalHook(restoreSavedSettings);
  setStopHook(giveBackForStop);
  installSignalHandlers();
  active = true;
  if (tcsetattr(fd, TCSANOW, &rawSettings) != 0) {
    int error = errno;
    restore();
    removeSignalHandlers();
    setStopHook(nullptr);
    setSignalHook(nullptr);
    throw std::system_error(error, std::generic_category(), "raw terminal mode");
  }
}

TerminalGuard::~TerminalGuard() {
  restore();
  removeSignalHandlers();
  setStopHook(nullptr);
  setSignalHook(nullptr);
}

void TerminalGuard::restore() { restoreSavedSettings(); }

// A door continued in the background is stopped again here (SIGTTOU) until it is brought
// to the foreground, as any program that sets its terminal's modes is.
void TerminalGuard::takeAgain() {
  if (active.load()) {
    while (tcsetattr(guardedFd, TCSANOW, &rawSettings) != 0 && errno == EINTR) {
    }
  }
}

} // namespace lnx
