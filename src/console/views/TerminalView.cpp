#include "console/views/TerminalView.h"

#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "linux/os/Signals.h"
#include "linux/os/TerminalGuard.h"

namespace lnx {
namespace {

constexpr std::size_t kReadChunk = 256;

} // namespace

bool TerminalView::takeFrameRequest() {
  const bool resized = takeWindowResize();
  if (resized)
    sizeAsked_ = false;
  if (!takeContinued())
    return resized && drawn_;
  // Back from a stop: the shell had the terminal meanwhile, set its own modes and wrote
  // on the screen, so the raw settings go back on and nothing drawn is trusted.
  TerminalGuard::takeAgain();
  sizeAsked_ = false;
  if (!finished_)
    renderer_ = TerminalRenderer(fd_);
  return drawn_;
}

void TerminalView::render(const ConsoleScreen& screen, const std::string& status) {
  if (finished_)
    return;
  if (!sizeAsked_) {
    drawnSize_ = TerminalRenderer::querySize(fd_);
    sizeAsked_ = true;
  }
  renderer_.setStatusLine(status);
  renderer_.render(screen, drawnSize_);
  drawn_ = true;
}

// The status line stays as the last frame drew it.
void TerminalView::finish(const ConsoleScreen& screen) {
  if (drawn_ && !finished_) {
    renderer_.render(screen);
    renderer_.finish(screen);
  }
  finished_ = true;
}

void TerminalView::ready(const PollSet& set) {
  if (set.revents(index_) != 0)
    readKeys();
}

void TerminalView::readKeys() {
  char buffer[kReadChunk];
  const ssize_t n = ::read(fd_, buffer, sizeof buffer);
  if (n > 0) {
    keys_.typed(std::string_view(buffer, static_cast<std::size_t>(n)));
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    ended_ = true;
  }
}

} // namespace lnx
