// The sysop's extended keys (arrows, function keys, Delete) kept out of the chat: the
// door echoes one as an ordinary character, its 0 and scan code shown to the caller,
// which no sysop on Linux means. After the chat's ESC they pass again, as the door's
// page prompt of the closing output takes any key.
#pragma once
#include <string>

#include "pc/Keyboard.h"

namespace lnx {

class ChatKeyFilter : public pc::Keyboard {
 public:
  explicit ChatKeyFilter(pc::Keyboard& keyboard) : keyboard_(keyboard) {}
  std::string readKey() override;

 private:
  pc::Keyboard& keyboard_;
  bool chatOver_ = false;
};

} // namespace lnx
