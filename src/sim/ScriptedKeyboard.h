#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "pc/Keyboard.h"

namespace sim {

// Keys a test has queued, handed out one per readKey. When the queue is empty, readKey
// calls `whenEmpty` (if set) and looks once more, so a test can move the clock or queue
// the next keys (ESC, say) at the moment the door polls: no threads, no sleeps.
class ScriptedKeyboard : public pc::Keyboard {
 public:
  std::string readKey() override;

  void pushKey(std::string key) { keys_.push_back(std::move(key)); }
  // One key per byte.
  void pushText(std::string_view text);
  // An extended key: 0 and the PC scan code.
  void pushExtended(uint8_t scanCode);
  size_t pending() const { return keys_.size(); }

  std::function<void()> whenEmpty;
  // Called on every readKey, first: the machine learns that the door's loop passed.
  std::function<void()> onRead;

 private:
  std::deque<std::string> keys_;
};

} // namespace sim
