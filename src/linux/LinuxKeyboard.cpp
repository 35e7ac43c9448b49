/*
 * Reads keys in two steps: a look that does not wait, then, if there is neither a key nor other
 * work, one bounded wait. Bytes from the keyboard and from an attached console go through the same
 * decoder, and readKey() hands out its keys one per call, before reading more.
 */
#include "linux/LinuxKeyboard.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "linux/AttachedConsole.h"
#include "linux/LinuxConsole.h"
#include "linux/Signals.h"

namespace lnx {
namespace {

constexpr size_t kReadChunk = 256;

} // namespace

LinuxKeyboard::LinuxKeyboard(int fd, LinuxConsole* console, int idleWaitMs)
    : fd_(fd), console_(console), idleWaitMs_(std::max(0, idleWaitMs)), ended_(fd < 0) {}

uint64_t LinuxKeyboard::nowMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::string LinuxKeyboard::readKey() {
  if (decoder_.hasKey()) {
    return decoder_.takeKey();
  }
  readAvailable(0);
  // When the caller has work, this returns without a wait, with an empty key if none was decoded.
  if (decoder_.hasKey() || (busy_ && busy_())) {
    return decoder_.takeKey();
  }
  if (console_ != nullptr) {
    // Drawn only here, once no key is ready, so that the screen is current while the door idles.
    console_->flush();
  }
  if (beforeWait_) {
    beforeWait_();
  }
  readAvailable(waitLimitMs(nowMs()));
  return decoder_.takeKey();
}

void LinuxKeyboard::addWakeDescriptor(int fd) {
  if (std::find(wakeDescriptors_.begin(), wakeDescriptors_.end(), fd) == wakeDescriptors_.end()) {
    wakeDescriptors_.push_back(fd);
  }
}

void LinuxKeyboard::removeWakeDescriptor(int fd) {
  wakeDescriptors_.erase(std::remove(wakeDescriptors_.begin(), wakeDescriptors_.end(), fd),
                         wakeDescriptors_.end());
}

// A lone ESC must be told from a key sequence on time, so a wait never runs
// past the decoder's deadline.
int LinuxKeyboard::waitLimitMs(uint64_t now) const {
  int limit = idleWaitMs_;
  if (auto deadline = decoder_.deadlineMs()) {
    // A deadline already past gives 0 instead of wrapping round. With a limit of 50 and now at
    // 1000, a deadline of 1030 gives 30 and one of 990 gives 0.
    uint64_t left = *deadline > now ? *deadline - now : 0;
    limit = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(limit), left));
  }
  return limit;
}

// Waits up to waitMs for the keyboard, a signal or a wake descriptor, then reads
// what the keyboard has (never blocking: only after poll() says it is ready).
void LinuxKeyboard::readAvailable(int waitMs) {
  if (ended_ && waitMs == 0 && attached_ == nullptr) {
    decoder_.poll(nowMs());
    return;
  }
  std::vector<pollfd>& fds = pollSet_;
  fds.clear();
  // poll() ignores a negative descriptor, so an ended keyboard keeps slot 0 and the indexes after
  // it hold.
  fds.push_back({ended_ ? -1 : fd_, POLLIN, 0});
  const std::size_t signalIndex = fds.size();
  if (waitMs > 0) {
    fds.push_back({signalDescriptor(), POLLIN, 0});
    for (int fd : wakeDescriptors_) {
      fds.push_back({fd, POLLIN, 0});
    }
  }
  if (attached_ != nullptr) {
    attached_->addPollDescriptors(fds);
  }
  int ready = ::poll(fds.data(), fds.size(), waitMs);
  // The waitMs test must stay: in a look without waiting, the signal descriptor was not added and
  // signalIndex may lie past the end.
  if (ready > 0 && waitMs > 0 && fds[signalIndex].revents != 0) {
    drainSignalDescriptor();
  }
  if (ready > 0 && fds[0].revents != 0) {
    char buffer[kReadChunk];
    ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      decoder_.feed(std::string_view(buffer, static_cast<size_t>(n)), nowMs());
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      // End of file or a lasting error stops further reads; an interrupted or empty read is simply
      // tried again on a later call.
      ended_ = true;
    }
  }
  if (attached_ != nullptr) {
    const std::string keys = ready > 0 ? attached_->takeInput(fds) : std::string();
    if (!keys.empty()) {
      decoder_.feed(keys, nowMs());
    }
  }
  // Needed even when nothing arrived, since a lone ESC is settled by time passing.
  decoder_.poll(nowMs());
}

} // namespace lnx
