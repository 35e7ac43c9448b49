#include "console/views/LinuxConsole.h"

namespace lnx {

LinuxConsole::LinuxConsole(MachineWait& wait) : wait_(wait) { wait_.join(*this); }

LinuxConsole::~LinuxConsole() { finish(); }

void LinuxConsole::addView(SysopView& view) {
  views_.push_back(&view);
  wait_.join(view);
}

void LinuxConsole::write(std::string_view bytes) {
  if (listener_ != nullptr)
    listener_->beforeWrite(screen_, bytes);
  screen_.write(bytes);
  renderSoon();
}

void LinuxConsole::writePlain(std::string_view bytes) {
  screen_.writePlain(bytes);
  renderSoon();
}

void LinuxConsole::flush() {
  // Every view is asked: asking takes its request.
  bool requested = false;
  for (SysopView* view : views_)
    requested = view->takeFrameRequest() || requested;
  const bool statusChanged = status_ && written_ && status_() != lastStatus_;
  if (pending_ || statusChanged || requested)
    render();
}

std::optional<uint64_t> LinuxConsole::frameDueMicroseconds() const {
  if (!pending_ || views_.empty())
    return std::nullopt;
  const auto due = lastRender_ + std::chrono::milliseconds(kRenderIntervalMs);
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(due.time_since_epoch()).count());
}

void LinuxConsole::beforeWait() {
  const std::optional<uint64_t> due = frameDueMicroseconds();
  if (!due || *due <= MachineWait::nowMicroseconds())
    flush();
}

void LinuxConsole::afterWait() {
  if (const auto due = frameDueMicroseconds(); due && *due <= MachineWait::nowMicroseconds())
    flush();
}

void LinuxConsole::finish() {
  if (finished_)
    return;
  finished_ = true;
  for (SysopView* view : views_)
    view->finish(screen_);
}

void LinuxConsole::renderSoon() {
  pending_ = true;
  written_ = true;
  if (!views_.empty() &&
      Clock::now() - lastRender_ >= std::chrono::milliseconds(kRenderIntervalMs)) {
    render();
  }
}

void LinuxConsole::render() {
  pending_ = false;
  if (status_)
    lastStatus_ = status_();
  for (SysopView* view : views_)
    view->render(screen_, lastStatus_);
  lastRender_ = Clock::now();
}

} // namespace lnx
