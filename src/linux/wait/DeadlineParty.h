// A time the machine's wait must end by though nothing happens, asked before every
// wait: for a keyboard wrapped around the door's that keeps a clock of its own.
#pragma once
#include <chrono>
#include <functional>
#include <optional>

#include "linux/wait/WaitParty.h"

namespace lnx {

class DeadlineParty : public WaitParty {
 public:
  using Deadline = std::function<std::optional<std::chrono::steady_clock::time_point>()>;

  explicit DeadlineParty(Deadline deadline) : deadline_(std::move(deadline)) {}

  std::optional<uint64_t> wakeAtMicroseconds() override {
    const auto at = deadline_();
    if (!at)
      return std::nullopt;
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(at->time_since_epoch()).count());
  }

 private:
  Deadline deadline_;
};

} // namespace lnx
