/*
 * Collects the door's output in screen_ and draws it on the terminal, while writes keep coming, at
 * most once per kRenderIntervalMs. A write inside that interval only leaves pending_ set, and
 * flush() draws it later without regard to the interval.
 */
#include "linux/LinuxConsole.h"

#include "linux/Signals.h"

namespace lnx {

LinuxConsole::LinuxConsole(int fd, ConsoleMode mode) {
  if (mode == ConsoleMode::Terminal) {
    renderer_.emplace(fd);
  }
}

LinuxConsole::~LinuxConsole() { finish(); }

void LinuxConsole::write(std::string_view bytes) {
  screen_.write(bytes);
  renderSoon();
}

void LinuxConsole::writePlain(std::string_view bytes) {
  screen_.writePlain(bytes);
  renderSoon();
}

void LinuxConsole::flush() {
  bool resized = takeWindowResize();
  // A resize alone redraws only after something was written, so a silent run still leaves the
  // terminal untouched.
  if (pending_ || (resized && written_)) {
    render();
  }
}

std::optional<uint64_t> LinuxConsole::frameDueMicroseconds() const {
  if (!pending_ || !renderer_) {
    return std::nullopt;
  }
  const auto due = lastRender_ + std::chrono::milliseconds(kRenderIntervalMs);
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(due.time_since_epoch()).count());
}

void LinuxConsole::finish() {
  // A run that showed nothing (a channel out of range ends silently) leaves the
  // terminal untouched.
  if (renderer_ && written_) {
    renderer_->render(screen_);
    renderer_->finish(screen_);
  }
  // With the renderer gone, a second finish(), such as the destructor's, does nothing.
  renderer_.reset();
}

void LinuxConsole::renderSoon() {
  pending_ = true;
  written_ = true;
  if (renderer_ && Clock::now() - lastRender_ >= std::chrono::milliseconds(kRenderIntervalMs)) {
    render();
  }
}

void LinuxConsole::render() {
  pending_ = false;
  if (renderer_) {
    renderer_->render(screen_);
    lastRender_ = Clock::now();
  }
}

} // namespace lnx
