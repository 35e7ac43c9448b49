/*
 * Collects console output in one screen and limits how often it is drawn. Writes update the screen
 * at once and mark a frame pending; it is drawn straight away if the last one is old enough,
 * otherwise by a later write or flush(). Terminal and attached console are drawn from the same
 * screen and status text.
 */
#include "linux/console/LinuxConsole.h"

#include "linux/console/AttachedConsole.h"
#include "linux/console/PaneLineWatch.h"
#include "linux/os/Signals.h"

namespace lnx {

LinuxConsole::LinuxConsole(int fd, ConsoleMode mode) {
  if (mode == ConsoleMode::Terminal) {
    renderer_.emplace(fd);
  }
}

LinuxConsole::~LinuxConsole() { finish(); }

void LinuxConsole::setAttachedConsole(AttachedConsole* attached, std::string farewell) {
  attached_ = attached;
  farewell_ = std::move(farewell);
}

void LinuxConsole::write(std::string_view bytes) {
  if (watch_ != nullptr)
    watch_->beforeWrite(screen_, bytes);
  screen_.write(bytes);
  renderSoon();
}

void LinuxConsole::writePlain(std::string_view bytes) {
  screen_.writePlain(bytes);
  renderSoon();
}

void LinuxConsole::flush() {
  bool resized = takeWindowResize();
  // Requires earlier output, so a changing status line alone does not draw on an untouched
  // terminal.
  const bool statusChanged = status_ && written_ && status_() != lastStatus_;
  const bool attaching = attached_ != nullptr && attached_->wantsFrame();
  if (pending_ || statusChanged || attaching || (resized && written_)) {
    render();
  }
}

std::optional<uint64_t> LinuxConsole::frameDueMicroseconds() const {
  // With nothing to draw on, a pending frame must not shorten the caller's wait.
  if (!pending_ || (!renderer_ && attached_ == nullptr)) {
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
    renderer_->setStatusLine(lastStatus_);
    renderer_->render(screen_);
    renderer_->finish(screen_);
  }
  // Without a renderer, later output still reaches the screen but not the terminal, and a second
  // finish() skips the drawing above.
  renderer_.reset();
  if (attached_ != nullptr)
    attached_->finish(screen_, farewell_);
}

void LinuxConsole::renderSoon() {
  pending_ = true;
  written_ = true;
  // With a frame drawn at 100 ms, a write at 110 ms only stays pending, due at 115 ms; a write at
  // 116 ms draws both.
  if ((renderer_ || attached_ != nullptr) &&
      Clock::now() - lastRender_ >= std::chrono::milliseconds(kRenderIntervalMs)) {
    render();
  }
}

void LinuxConsole::render() {
  pending_ = false;
  if (status_)
    lastStatus_ = status_();
  if (renderer_) {
    renderer_->setStatusLine(lastStatus_);
    renderer_->render(screen_);
  }
  if (attached_ != nullptr)
    attached_->render(screen_, lastStatus_);
  // Taken after drawing, so the interval runs from the end of a frame and slow drawing cannot
  // follow itself without a pause.
  lastRender_ = Clock::now();
}

} // namespace lnx
