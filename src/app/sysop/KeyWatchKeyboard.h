// A keyboard that shows every key it gives to a watcher first (the transcript ends its
// lines at the chat's ESC).
#pragma once
#include <functional>
#include <string>

#include "pc/Keyboard.h"

namespace lnx {

class KeyWatchKeyboard : public pc::Keyboard {
 public:
  KeyWatchKeyboard(pc::Keyboard& keyboard, std::function<void(const std::string&)> watch)
      : keyboard_(keyboard), watch_(std::move(watch)) {}
  std::string readKey() override {
    std::string key = keyboard_.readKey();
    if (!key.empty() && watch_)
      watch_(key);
    return key;
  }

 private:
  pc::Keyboard& keyboard_;
  std::function<void(const std::string&)> watch_;
};

} // namespace lnx
