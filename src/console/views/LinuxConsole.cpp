#include "console/views/LinuxConsole.h"

#include <utility>

namespace lnx {

LinuxConsole::LinuxConsole(MachineWait& wait) : wait_(wait) { wait_.join(*this); }

LinuxConsole::~LinuxConsole() { finish(); }

void LinuxConsole::addView(SysopView& view) {
  views_.push_back(&view);
  wait_.join(view);
}

void LinuxConsole::write(std::string_view bytes) {
  if (!screenWanted())
    return;
  if (listener_ != nullptr)
    listener_->beforeWrite(screen_, bytes);
  screen_.write(bytes);
  renderSoon();
}

void LinuxConsole::writePlain(std::string_view bytes) {
  if (!screenWanted())
    return;
  screen_.writePlain(bytes);
  renderSoon();
}

// A door with no console (no view) and no transcript (no listener) runs its screen for
// nobody: it is not kept.
bool LinuxConsole::screenWanted() const { return !views_.empty() || listener_ != nullptr; }

void LinuxConsole::flush() {
  // Every view is asked: asking takes its request.
  bool requested = false;
  for (SysopView* view : views_)
    requested = view->takeFrameRequest() || requested;
  // No text is made for a status line nobody is shown.
  if (status_ && written_ && anyViewShown()) {
    status_(askedStatus_);
    if (pending_ || requested || askedStatus_ != lastStatus_) {
      lastStatus_ = askedStatus_;
      render();
    }
  } else if (pending_ || requested) {
    render();
  }
}

bool LinuxConsole::anyViewShown() const {
  for (const SysopView* view : views_) {
    if (view->attached())
      return true;
  }
  return false;
}

bool LinuxConsole::frameDue() const {
  const std::optional<uint64_t> due = frameDueMicroseconds();
  return due && *due <= MachineWait::nowMicroseconds();
}

std::optional<uint64_t> LinuxConsole::frameDueMicroseconds() const {
  if (!pending_ || views_.empty())
    return std::nullopt;
  const auto due = lastRender_ + std::chrono::milliseconds(kRenderIntervalMs);
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(due.time_since_epoch()).count());
}

void LinuxConsole::beforeLook() {
  drawnAtLook_ = frameDue();
  if (drawnAtLook_)
    flush();
}

void LinuxConsole::beforeWait() {
  if (std::exchange(drawnAtLook_, false))
    return;
  if (!pending_ || frameDue())
    flush();
}

void LinuxConsole::afterWait() {
  if (frameDue())
    flush();
}

void LinuxConsole::finish() {
  if (finished_)
    return;
  // What was written since the last wait is drawn, a door's first output included.
  if (pending_)
    flush();
  finished_ = true;
  for (SysopView* view : views_)
    view->finish(screen_);
}

void LinuxConsole::renderSoon() {
  written_ = true;
  const Clock::time_point now = Clock::now();
  if (!pending_) {
    pending_ = true;
    pendingSince_ = now;
  } else if (!views_.empty() && now - pendingSince_ >= std::chrono::milliseconds(kOverdueMs) &&
             now - lastRender_ >= std::chrono::milliseconds(kRenderIntervalMs)) {
    flush();
  }
}

void LinuxConsole::render() {
  pending_ = false;
  for (SysopView* view : views_)
    view->render(screen_, lastStatus_);
  lastRender_ = Clock::now();
}

} // namespace lnx
