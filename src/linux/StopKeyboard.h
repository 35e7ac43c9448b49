// The sysop's keyboard, which presses ESC for the sysop once the door is told to stop
// (SIGTERM, SIGHUP, SIGINT): the chat then ends through its one way out, the minutes
// are recorded and the line is released.
#pragma once
#include "pc/Keyboard.h"

namespace lnx {

class StopKeyboard : public pc::Keyboard {
 public:
  explicit StopKeyboard(pc::Keyboard& keyboard) : keyboard_(keyboard) {}
  std::string readKey() override;

 private:
  pc::Keyboard& keyboard_;
};

} // namespace lnx
