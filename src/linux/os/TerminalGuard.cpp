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
std::atomic<bool> active{false};
bool exitHookRegistered = false;

// Async-signal-safe: tcsetattr and write only.
void restoreSavedSettings() {
  if (active.exchange(false)) {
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
  if (!exitHookRegistered) {
    std::atexit(restoreSavedSettings);
    exitHookRegistered = true;
  }
  setSignalHook(restoreSavedSettings);
  installSignalHandlers();
  active = true;
  termios raw = rawFrom(saved);
  if (tcsetattr(fd, TCSANOW, &raw) != 0) {
    int error = errno;
    restore();
    removeSignalHandlers();
    setSignalHook(nullptr);
    throw std::system_error(error, std::generic_category(), "raw terminal mode");
  }
}

TerminalGuard::~TerminalGuard() {
  restore();
  removeSignalHandlers();
  setSignalHook(nullptr);
}

void TerminalGuard::restore() { restoreSavedSettings(); }

} // namespace lnx
