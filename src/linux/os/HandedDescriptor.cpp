#include "linux/os/HandedDescriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdlib>

namespace lnx {
namespace {

// The descriptors not given back yet, for an end that destroys nothing (std::exit). A run
// holds a few (a line's one or two per COM port); one past these is given back only by
// its own restore.
std::array<std::atomic<HandedDescriptor*>, 16> held{};
bool exitHookRegistered = false;
constexpr int kFirstAfterStdio = 3;

void restoreHeld() {
  for (auto& slot : held) {
    if (HandedDescriptor* descriptor = slot.exchange(nullptr))
      descriptor->restore();
  }
}

void hold(HandedDescriptor* descriptor) {
  if (!exitHookRegistered) {
    std::atexit(restoreHeld);
    exitHookRegistered = true;
  }
  for (auto& slot : held) {
    HandedDescriptor* empty = nullptr;
    if (slot.compare_exchange_strong(empty, descriptor))
      return;
  }
}

void letGo(HandedDescriptor* descriptor) {
  for (auto& slot : held) {
    HandedDescriptor* expected = descriptor;
    slot.compare_exchange_strong(expected, nullptr);
  }
}

} // namespace

HandedDescriptor::HandedDescriptor(int fd) {
  flags_ = fcntl(fd, F_GETFL);
  // Above the standard three: one of them closed must not come back as this copy.
  copy_ = flags_ < 0 ? -1 : fcntl(fd, F_DUPFD_CLOEXEC, kFirstAfterStdio);
  if (copy_ < 0)
    return;
  terminal_ = isatty(copy_) && tcgetattr(copy_, &settings_) == 0;
  hold(this);
}

HandedDescriptor::~HandedDescriptor() {
  letGo(this);
  restore();
}

bool HandedDescriptor::setTerminal(const termios& settings) const {
  return terminal_ && copy_ >= 0 && tcsetattr(copy_, TCSANOW, &settings) == 0;
}

void HandedDescriptor::restore() {
  if (copy_ < 0)
    return;
  fcntl(copy_, F_SETFL, flags_);
  if (terminal_)
    tcsetattr(copy_, TCSANOW, &settings_);
  close(copy_);
  copy_ = -1;
}

} // namespace lnx
