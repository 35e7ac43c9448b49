// The sysop's keyboard, which presses ESC for the sysop when the door has to end, so
// the chat ends through its one way out (the minutes are recorded, the line released):
// - once the door is told to stop (an ending signal, see Signals.h);
// - when the keyboard's input has ended (end of file, EIO: a terminal that went away
//   without a SIGHUP): the sysop has left;
// - for a run without a keyboard, when the caller has hung up: nobody else could end it.
#pragma once
#include <functional>

#include "linux/console/LinuxKeyboard.h"
#include "pc/Keyboard.h"

namespace lnx {

class StopKeyboard : public pc::Keyboard {
 public:
  // callerGone: true once no caller is left on any line; asked only without a keyboard.
  StopKeyboard(LinuxKeyboard& keyboard, std::function<bool()> callerGone)
      : keyboard_(keyboard), callerGone_(std::move(callerGone)) {}
  std::string readKey() override;

 private:
  bool sysopGone() const;

  LinuxKeyboard& keyboard_;
  std::function<bool()> callerGone_;
};

} // namespace lnx
