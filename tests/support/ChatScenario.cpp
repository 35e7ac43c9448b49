#include "support/ChatScenario.h"

#include <cstdlib>

#include "comm/UartDriver.h"
#include "fixture/BbsWriter.h"

namespace scenario {

std::string padded(std::string_view text, size_t width) {
  std::string field(text.substr(0, width));
  field.resize(width, ' ');
  return field;
}

ChatScenario::ChatScenario(Host host) : sim(host.commandTail), callerCom_(host.callerCom) {
  prepareHost(host);
  sim.machine.keyboard.whenEmpty = [this] {
    if (kept_ || (keysWaitForCaller_ && callerBytesWaiting()))
      return;
    keepScreens();
    sim.machine.keyboard.pushKey("\x1b");
  };
}

// The host's files for the channel and its caller, from which door start-up fills the
// door's fields: a local logon on channel 0, the caller's call on any other channel.
void ChatScenario::prepareHost(const Host& host) {
  sim.machine.drive.writeFile("GM_DT10.cfg", host.chatConfig);
  fixture::BbsDescription bbs;
  bbs.main.sysopName = host.sysopName;
  fixture::UserDescription caller = fixture::defaultUser(1);
  caller.userName = host.userName;
  caller.graphicsMode = host.graphicsMode;
  bbs.users.push_back(caller);
  const int channel = std::atoi(host.commandTail.c_str());
  bbs.nodes.push_back(fixture::defaultNode(0));
  if (channel > 0) {
    fixture::ChannelDescription line = fixture::defaultChannel(static_cast<int16_t>(channel));
    line.portNumber = static_cast<int16_t>(host.callerCom);
    bbs.channels.push_back(line);
    bbs.nodes.push_back(fixture::defaultNode(static_cast<int16_t>(channel)));
  }
  fixture::writeBbs(bbs, sim.machine.drive.path());
}

void ChatScenario::keepScreens() {
  kept_ = true;
  consoleBytes_ = sim.machine.console.bytes();
  localScreen_.feed(consoleBytes_);
  callerBytes_ = caller().sent();
  callerScreen_.feed(callerBytes_);
}

// On the line, or taken by the UART into the door's ring and not yet read.
bool ChatScenario::callerBytesWaiting() {
  const door::UartDriver* uart = sim.door.comm.uart.get();
  return caller().bytesUnread() != 0 ||
         (uart != nullptr && uart->readIndex() != uart->writeIndex());
}

int ChatScenario::run() { return sim.run(); }

} // namespace scenario
