#include "console/views/StopKeyboard.h"

#include "linux/os/Signals.h"

namespace lnx {
namespace {

constexpr char kEsc[] = "\x1b";

} // namespace

std::string StopKeyboard::readKey() {
  if (pendingSignal() != 0)
    return kEsc;
  // Keys typed before the input ended are the sysop's last ones, taken first.
  std::string key = keyboard_.readKey();
  if (key.empty() && sysopGone())
    return kEsc;
  return key;
}

bool StopKeyboard::sysopGone() const {
  if (terminal_ != nullptr)
    return !terminal_->attached();
  return callerGone_ && callerGone_();
}

} // namespace lnx
