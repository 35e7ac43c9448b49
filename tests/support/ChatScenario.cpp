#include "support/ChatScenario.h"

#include <cstdlib>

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
    if (kept_)
      return;
    keepScreens();
    sim.machine.keyboard.pushKey("\x1b");
  };
}

// The host's files for the channel and its caller. Door start-up fills the door's fields
// from them; where it does not read them yet, the fields are also put in place before
// the run, with the same values.
void ChatScenario::prepareHost(const Host& host) {
  sim.machine.drive.writeFile("GM_DT10.cfg", host.chatConfig);
  fixture::BbsDescription bbs;
  bbs.main.sysopName = host.sysopName;
  fixture::UserDescription caller = fixture::defaultUser(1);
  caller.userName = host.userName;
  caller.graphicsMode = host.graphicsMode;
  bbs.users.push_back(caller);
  const int channel = std::atoi(host.commandTail.c_str());
  if (channel > 0) {
    fixture::ChannelDescription line = fixture::defaultChannel(static_cast<int16_t>(channel));
    line.portNumber = static_cast<int16_t>(host.callerCom);
    bbs.channels.push_back(line);
    bbs.nodes.push_back(fixture::defaultNode(static_cast<int16_t>(channel)));
  }
  fixture::writeBbs(bbs, sim.machine.drive.path());
  sim.door.mainConfig.sysopName = padded(host.sysopName);
  sim.door.user.userName = padded(host.userName);
  sim.door.state.graphicsMode = host.graphicsMode;
}

void ChatScenario::keepScreens() {
  kept_ = true;
  consoleBytes_ = sim.machine.console.bytes();
  localScreen_.feed(consoleBytes_);
  callerBytes_ = caller().sent();
  callerScreen_.feed(callerBytes_);
}

int ChatScenario::run() { return sim.run(); }

} // namespace scenario
