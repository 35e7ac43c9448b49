#include "linux/console/LinuxKeyboard.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>

#include "linux/console/AttachedConsole.h"
#include "linux/console/LinuxConsole.h"
#include "linux/os/Signals.h"

namespace lnx {
namespace {

constexpr size_t kReadChunk = 256;
constexpr uint64_t kMicrosecondsPerMs = 1000;

} // namespace

LinuxKeyboard::LinuxKeyboard(int fd, LinuxConsole* console, int longestWaitMs)
    : fd_(fd), console_(console), longestWaitMs_(longestWaitMs), ended_(fd < 0) {}

uint64_t LinuxKeyboard::nowMicroseconds() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

std::string LinuxKeyboard::readKey() {
  if (party_) {
    party_->loopPassed();
  }
  if (decoder_.hasKey()) {
    return decoder_.takeKey();
  }
  const uint64_t now = nowMicroseconds();
  if (inHand()) {
    if (now - lastLook_ >= kBusyLookIntervalMs * kMicrosecondsPerMs) {
      if (party_) {
        party_->beforeWait();
      }
      look(now);
    }
    return decoder_.takeKey();
  }
  std::optional<uint64_t> until = wakeAt();
  beforeWait(until, now);
  look(until);
  drawFrameIfDue();
  return decoder_.takeKey();
}

// The caller's side first: once its devices and lines hold nothing, the door's own check
// cannot be overtaken by a byte moving into the door's ring behind it.
bool LinuxKeyboard::inHand() { return (party_ && party_->inHand()) || (busy_ && busy_()); }

// A lone ESC must be told from a key sequence on time, so a wait never runs past the
// decoder's deadline.
std::optional<uint64_t> LinuxKeyboard::wakeAt() {
  std::optional<uint64_t> until = party_ ? party_->wakeAtMicroseconds() : std::nullopt;
  if (auto deadline = decoder_.deadlineMs()) {
    const uint64_t at = *deadline * kMicrosecondsPerMs;
    until = until ? std::min(*until, at) : at;
  }
  if (deadline_) {
    if (const auto at = deadline_()) {
      const uint64_t micros = static_cast<uint64_t>(
          std::chrono::duration_cast<std::chrono::microseconds>(at->time_since_epoch()).count());
      until = until ? std::min(*until, micros) : micros;
    }
  }
  if (longestWaitMs_ != kNoLongestWait) {
    const uint64_t at =
        nowMicroseconds() + static_cast<uint64_t>(longestWaitMs_) * kMicrosecondsPerMs;
    until = until ? std::min(*until, at) : at;
  }
  return until;
}

// The caller's echo leaves first, the sysop's frame after it, and only once it is due.
void LinuxKeyboard::beforeWait(std::optional<uint64_t>& until, uint64_t now) {
  if (party_) {
    party_->beforeWait();
  }
  if (console_ == nullptr) {
    return;
  }
  const std::optional<uint64_t> due = console_->frameDueMicroseconds();
  if (!due || *due <= now) {
    console_->flush();
  } else if (!until || *due < *until) {
    until = due;
  }
}

void LinuxKeyboard::drawFrameIfDue() {
  if (console_ == nullptr) {
    return;
  }
  if (const auto due = console_->frameDueMicroseconds(); due && *due <= nowMicroseconds()) {
    console_->flush();
  }
}

void LinuxKeyboard::look(std::optional<uint64_t> untilMicroseconds) {
  set_.clear();
  const std::size_t keys = set_.add(ended_ ? -1 : fd_, POLLIN);
  const std::size_t signals = set_.add(signalDescriptor(), POLLIN);
  if (party_) {
    party_->watch(set_);
  }
  if (attached_ != nullptr) {
    attached_->addPollDescriptors(set_.descriptors());
  }
  timespec timeout{};
  timespec* bound = nullptr;
  if (untilMicroseconds) {
    const uint64_t now = nowMicroseconds();
    const uint64_t left = *untilMicroseconds > now ? *untilMicroseconds - now : 0;
    timeout.tv_sec = static_cast<time_t>(left / 1'000'000);
    timeout.tv_nsec = static_cast<long>(left % 1'000'000 * 1000);
    bound = &timeout;
  }
  // A signal that interrupts the wait also wrote to the signal descriptor, so EINTR is
  // only an early end; the results are cleared so nothing stale is read.
  if (::ppoll(set_.data(), set_.size(), bound, nullptr) < 0) {
    set_.clearResults();
  }
  if (set_.revents(signals) != 0) {
    drainSignalDescriptor();
  }
  if (set_.revents(keys) != 0) {
    readKeyboard();
  }
  if (party_) {
    party_->ready(set_);
  }
  if (attached_ != nullptr) {
    const std::string keys = attached_->takeInput(set_.descriptors());
    if (!keys.empty()) {
      decoder_.feed(keys, nowMicroseconds() / kMicrosecondsPerMs);
    }
  }
  decoder_.poll(nowMicroseconds() / kMicrosecondsPerMs);
  lastLook_ = nowMicroseconds();
}

void LinuxKeyboard::readKeyboard() {
  char buffer[kReadChunk];
  ssize_t n = ::read(fd_, buffer, sizeof buffer);
  if (n > 0) {
    decoder_.feed(std::string_view(buffer, static_cast<size_t>(n)),
                  nowMicroseconds() / kMicrosecondsPerMs);
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    ended_ = true;
  }
}

} // namespace lnx
