// The sysop's keyboard, which presses ESC for the sysop when the door has to end, so
// the chat ends through its one way out (the minutes are recorded, the line released):
// - once the door is told to stop (an ending signal, see Signals.h);
// - when the sysop's own terminal has no sysop any more (its input ended: end of file,
//   EIO, a terminal that went away without a SIGHUP);
// - for a run without a terminal, when the caller has hung up: nobody else could end it.
#pragma once
#include <functional>

#include "console/views/SysopView.h"
#include "pc/Keyboard.h"

namespace lnx {

class StopKeyboard : public pc::Keyboard {
 public:
  // terminal: the sysop's own terminal, or null for a run without one (not owned).
  // callerGone: true once no caller is left on any line; asked only without a terminal.
  StopKeyboard(pc::Keyboard& keyboard, const SysopView* terminal, std::function<bool()> callerGone)
      : keyboard_(keyboard), terminal_(terminal), callerGone_(std::move(callerGone)) {}
  std::string readKey() override;

 private:
  bool sysopGone() const;

  pc::Keyboard& keyboard_;
  const SysopView* terminal_;
  std::function<bool()> callerGone_;
};

} // namespace lnx
