#include "app/dropfile/DropFileCaller.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/settings/StartRefused.h"
#include "pc/ComPorts.h"
#include "state/Channels.h"

namespace lnx {
namespace {

constexpr int kTelnetCommType = 2;

bool sameTerminal(int fd, int other) {
  struct stat a {};
  struct stat b {};
  return isatty(other) && fstat(fd, &a) == 0 && fstat(other, &b) == 0 && S_ISCHR(a.st_mode) &&
         S_ISCHR(b.st_mode) && a.st_rdev == b.st_rdev;
}

// Some BBSes name the door's stdout as the "socket" when the caller is on the door's pty:
// that terminal is no socket, and running on it as one would take the sysop's screen for
// the caller's.
void refuseOwnTerminal(int handle) {
  struct stat info {};
  if (fstat(handle, &info) == 0 && S_ISSOCK(info.st_mode))
    return;
  if (isatty(handle) && (sameTerminal(handle, STDIN_FILENO) || sameTerminal(handle, STDOUT_FILENO)))
    throw StartRefused("the drop file's socket, descriptor " + std::to_string(handle) +
                       ", is the door's own terminal (its standard input or output), not a "
                       "socket; name the caller's line with --com 1=stdio");
}

} // namespace

DropFileCaller settleDropFileCaller(const DropFileCall& call, MachineSettings& settings) {
  DropFileCaller caller;
  if (call.local) {
    return caller;
  }
  if (settings.comPorts.empty()) {
    if (call.commType == kTelnetCommType && call.commHandle && *call.commHandle >= 0) {
      if (fcntl(*call.commHandle, F_GETFD) < 0) {
        throw StartRefused("the drop file's socket, descriptor " +
                           std::to_string(*call.commHandle) + ", is not open in the door");
      }
      refuseOwnTerminal(*call.commHandle);
      constexpr int kPort = 1;
      ComPortSetting socket;
      socket.line = "fd:" + std::to_string(*call.commHandle) + ",telnet";
      socket.lineSetting = parseLineSetting(socket.line);
      socket.baseAddress = pc::standardComPort(kPort)->baseAddress;
      socket.irq = pc::standardComPort(kPort)->irq;
      settings.comPorts[kPort] = socket;
    } else {
      throw StartRefused("the drop file hands over no socket the door can use; name the "
                         "caller's line with --com 1=LINE");
    }
  }
  const auto& [port, setting] = *settings.comPorts.begin();
  caller.comPort = port;
  caller.baseAddress = setting.baseAddress;
  caller.irq = setting.irq;
  caller.channel =
      call.node >= 1 && call.node <= door::kHighestChannel ? static_cast<int16_t>(call.node) : 1;
  return caller;
}

} // namespace lnx
