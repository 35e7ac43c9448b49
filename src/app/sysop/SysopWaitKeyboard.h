// The keyboard of a door whose sysop attaches from elsewhere. The first time the chat
// asks for a key, a sysop who is not attached is paged; when no sysop has attached within
// the wait, the sysop's pane tells the caller so in plain words and ESC ends the chat, as
// the sysop's own ESC would.
#pragma once
#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "pc/Keyboard.h"

namespace lnx {

class SysopWaitKeyboard : public pc::Keyboard {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr const char* kNobodyAnswers =
      "Sorry, the sysop is not at the keyboard. Please call again later.";

  // attachedOnce: true once a sysop has attached; wait: 0 for no limit.
  SysopWaitKeyboard(pc::Keyboard& keyboard, std::function<bool()> attachedOnce,
                    std::function<void()> page, std::chrono::milliseconds wait,
                    std::function<Clock::time_point()> now = Clock::now);

  std::string readKey() override;
  // When the wait for the sysop runs out, while it runs: the machine's wait ends by then.
  std::optional<Clock::time_point> deadline() const;
  // The caller has been told to wait and no sysop has come yet, nor has the wait run out.
  bool waitingForSysop() const { return started_ && !gaveUp_ && !attachedOnce_(); }

 private:
  std::string takeTyped();

  pc::Keyboard& keyboard_;
  std::function<bool()> attachedOnce_;
  std::function<void()> page_;
  std::chrono::milliseconds wait_;
  std::function<Clock::time_point()> now_;
  bool started_ = false;
  bool gaveUp_ = false;
  Clock::time_point start_{};
  std::deque<std::string> typed_; // the message and ESC, once the wait is over
};

} // namespace lnx
