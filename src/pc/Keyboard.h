#pragma once
#include <string>

namespace pc {

// The local keyboard, asked without waiting: an empty text when no key is waiting,
// one byte for an ordinary key, or 0 and the PC scan code for an extended key.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  virtual std::string readKey() = 0;
};

} // namespace pc
