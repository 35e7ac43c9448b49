#include "console/views/LinuxKeyboard.h"

namespace lnx {
namespace {

constexpr uint64_t kMicrosecondsPerMs = 1000;

uint64_t nowMs() { return MachineWait::nowMicroseconds() / kMicrosecondsPerMs; }

} // namespace

LinuxKeyboard::LinuxKeyboard(MachineWait& wait) : wait_(wait) { wait_.join(*this); }

std::string LinuxKeyboard::readKey() {
  wait_.loopPassed();
  if (decoder_.hasKey())
    return decoder_.takeKey();
  // What the views typed during the look has come in; a lone ESC's pause may be over.
  if (wait_.pass())
    decoder_.poll(nowMs());
  return decoder_.takeKey();
}

void LinuxKeyboard::typed(std::string_view bytes) {
  if (!bytes.empty())
    decoder_.feed(bytes, nowMs());
}

std::optional<uint64_t> LinuxKeyboard::wakeAtMicroseconds() {
  if (const auto deadline = decoder_.deadlineMs())
    return *deadline * kMicrosecondsPerMs;
  return std::nullopt;
}

} // namespace lnx
