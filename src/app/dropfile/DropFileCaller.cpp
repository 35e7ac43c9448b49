#include "app/dropfile/DropFileCaller.h"

#include <fcntl.h>

#include "app/settings/StartRefused.h"
#include "pc/ComPorts.h"
#include "state/Channels.h"

namespace lnx {
namespace {

constexpr int kTelnetCommType = 2;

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
