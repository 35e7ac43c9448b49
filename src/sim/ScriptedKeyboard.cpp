/*
 * Hands out queued keys from the front, running the test's hooks before it settles on an answer;
 * an empty string means no key.
 */
#include "sim/ScriptedKeyboard.h"

namespace sim {

std::string ScriptedKeyboard::readKey() {
  if (onRead) {
    onRead();
  }
  if (keys_.empty() && whenEmpty) {
    whenEmpty();
  }
  // Tested again because whenEmpty may have queued a key.
  if (keys_.empty()) {
    return {};
  }
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

void ScriptedKeyboard::pushText(std::string_view text) {
  for (char c : text) {
    keys_.emplace_back(1, c);
  }
}

void ScriptedKeyboard::pushExtended(uint8_t scanCode) {
  keys_.push_back(std::string{'\0', static_cast<char>(scanCode)});
}

} // namespace sim
