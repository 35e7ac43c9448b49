/*
 * Answers two questions about the configured ports: whether a line runs on a given terminal, and
 * whether the console should take the terminal. Both parse each port's line setting; neither opens
 * a line.
 */
#include "linux/SysopTerminal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

#include "linux/LineSetting.h"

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

bool sameTerminal(int a, int b) {
  struct stat first {};
  struct stat second {};
  // Compares the device number, not the descriptor: stdin and stdout opened on one tty match,
  // while a pipe or file fails isatty().
  return isatty(a) && isatty(b) && fstat(a, &first) == 0 && fstat(b, &second) == 0 &&
         S_ISCHR(first.st_mode) && S_ISCHR(second.st_mode) && first.st_rdev == second.st_rdev;
}

} // namespace

bool lineOnTerminal(const MachineSettings& settings, int terminalFd) {
  if (terminalFd < 0) {
    return false;
  }
  for (const auto& [port, setting] : settings.comPorts) {
    for (int fd : lineDescriptors(parseLineSetting(setting.line))) {
      if (sameTerminal(fd, terminalFd)) {
        return true;
      }
    }
  }
  return false;
}

bool wantsTerminalConsole(const MachineSettings& settings) {
  // An explicit console setting wins; otherwise a single stdio line is enough to keep the console
  // off the terminal.
  if (settings.consoleNamed) {
    return settings.consoleOnTerminal;
  }
  for (const auto& [port, setting] : settings.comPorts) {
    if (parseLineSetting(setting.line).kind == LineKind::Stdio) {
      return false;
    }
  }
  return true;
}

} // namespace lnx
