// The keyboard of a door with no sysop at it (a Linux BBS's node has no terminal): once
// no caller's line has a carrier any more, it presses ESC, so the chat ends through its
// one way out when the caller hangs up, as it would when the sysop ended it.
#pragma once
#include <functional>

#include "pc/Keyboard.h"

namespace lnx {

class HangUpEndsKeyboard : public pc::Keyboard {
 public:
  // carrier: true while some caller's line still has its carrier.
  HangUpEndsKeyboard(pc::Keyboard& keyboard, std::function<bool()> carrier)
      : keyboard_(keyboard), carrier_(std::move(carrier)) {}
  std::string readKey() override;

 private:
  pc::Keyboard& keyboard_;
  std::function<bool()> carrier_;
};

} // namespace lnx
