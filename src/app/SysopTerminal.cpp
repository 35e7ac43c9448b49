#include "app/SysopTerminal.h"

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <vector>

#include "linux/port/LineSetting.h"

namespace lnx {
namespace {

// The descriptors a line's setting reads and writes on, before it is opened.
std::vector<int> lineDescriptors(const LineSetting& line) {
  switch (line.kind) {
  case LineKind::Stdio:
    return {STDIN_FILENO, STDOUT_FILENO};
  case LineKind::Descriptor:
    return {line.fd};
  default:
    return {};
  }
}

// The terminal is this session's controlling terminal (/dev/tty names it without being
// the same device number, so that is asked of the terminal itself).
bool controlsThisSession(int fd) {
  const pid_t session = getsid(0);
  return session >= 0 && tcgetsid(fd) == session;
}

bool sameTerminal(int a, int b) {
  if (!isatty(a) || !isatty(b)) {
    return false;
  }
  if (controlsThisSession(a) && controlsThisSession(b)) {
    return true;
  }
  struct stat first {};
  struct stat second {};
  return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_rdev == second.st_rdev;
}

} // namespace

bool lineOnTerminal(const MachineSettings& settings, int terminalFd) {
  if (terminalFd < 0) {
    return false;
  }
  for (const auto& [port, setting] : settings.comPorts) {
    for (int fd : lineDescriptors(setting.lineSetting)) {
      if (sameTerminal(fd, terminalFd)) {
        return true;
      }
    }
  }
  return false;
}

bool wantsTerminalConsole(const MachineSettings& settings) {
  if (settings.consoleNamed) {
    return settings.consoleOnTerminal;
  }
  for (const auto& [port, setting] : settings.comPorts) {
    if (setting.lineSetting.kind == LineKind::Stdio) {
      return false;
    }
  }
  return true;
}

} // namespace lnx
