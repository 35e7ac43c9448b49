#include "support/ChatScenario.h"

namespace scenario {

std::string padded(std::string_view text, size_t width) {
  std::string field(text.substr(0, width));
  field.resize(width, ' ');
  return field;
}

ChatScenario::ChatScenario(Host host) : sim(host.commandTail) {
  prepareHost(host);
  sim.machine.keyboard.whenEmpty = [this] {
    if (kept_)
      return;
    keepScreens();
    sim.machine.keyboard.pushKey("\x1b");
  };
}

// Door start-up fills these from the host's records; until it reads them, the scenario
// puts them in place before the run.
void ChatScenario::prepareHost(const Host &host) {
  sim.machine.drive.writeFile("GM_DT10.cfg", host.chatConfig);
  sim.door.mainConfig.sysopName = padded(host.sysopName);
  sim.door.user.userName = padded(host.userName);
  sim.door.state.graphicsMode = host.graphicsMode;
}

void ChatScenario::keepScreens() {
  kept_ = true;
  consoleBytes_ = sim.machine.console.bytes();
  localScreen_.feed(consoleBytes_);
}

int ChatScenario::run() { return sim.run(); }

} // namespace scenario
