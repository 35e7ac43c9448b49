/*
 * Passes keys through from another keyboard while timing the wait for a sysop. The first readKey
 * call starts the clock and pages if no sysop has attached yet. When the wait runs out, a message
 * and a final ESC are queued in typed_, and later calls empty that queue, one character each,
 * before they read the real keyboard again.
 */
#include "app/sysop/SysopWaitKeyboard.h"

#include <string_view>

namespace lnx {

SysopWaitKeyboard::SysopWaitKeyboard(pc::Keyboard& keyboard, std::function<bool()> attachedOnce,
                                     std::function<void()> page, std::chrono::milliseconds wait,
                                     std::function<Clock::time_point()> now)
    : keyboard_(keyboard), attachedOnce_(std::move(attachedOnce)), page_(std::move(page)),
      wait_(wait), now_(std::move(now)) {}

std::string SysopWaitKeyboard::readKey() {
  if (!typed_.empty())
    return takeTyped();
  // The keyboard's look at the socket comes first: a sysop who attached while the door
  // waited for its caller is not paged.
  std::string key = keyboard_.readKey();
  if (!started_) {
    started_ = true;
    start_ = now_();
    if (!attachedOnce_() && page_)
      page_();
  }
  // A wait of 0 never gives up, and gaveUp_ keeps the message from being queued twice.
  if (!gaveUp_ && wait_.count() > 0 && !attachedOnce_() && now_() - start_ >= wait_) {
    gaveUp_ = true;
    for (char c : std::string_view(kNobodyAnswers))
      typed_.emplace_back(1, c);
    typed_.emplace_back("\x1b");
  }
  // A real key read in this same call goes out first; the message then starts with the next call.
  if (key.empty() && !typed_.empty())
    return takeTyped();
  return key;
}

std::optional<SysopWaitKeyboard::Clock::time_point> SysopWaitKeyboard::deadline() const {
  if (!started_ || gaveUp_ || wait_.count() <= 0 || attachedOnce_())
    return std::nullopt;
  return start_ + wait_;
}

std::string SysopWaitKeyboard::takeTyped() {
  std::string key = std::move(typed_.front());
  typed_.pop_front();
  return key;
}

} // namespace lnx
