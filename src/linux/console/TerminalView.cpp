/*
 * Draws console frames through the renderer and hands bytes read from the terminal to keys_, until
 * finish() draws the last frame and turns later render() calls into no-ops.
 */
#include "linux/console/TerminalView.h"

#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "linux/os/Signals.h"

namespace lnx {
namespace {

constexpr std::size_t kReadChunk = 256;

} // namespace

// Asked first, so takeWindowResize() runs even before the first frame, when the answer is false
// anyway.
bool TerminalView::takeFrameRequest() { return takeWindowResize() && drawn_; }

void TerminalView::render(const ConsoleScreen& screen, const std::string& status) {
  if (finished_)
    return;
  renderer_.setStatusLine(status);
  renderer_.render(screen);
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
  // EINTR and EAGAIN leave the input open; end of file or another error ends it.
  const ssize_t n = ::read(fd_, buffer, sizeof buffer);
  if (n > 0) {
    keys_.typed(std::string_view(buffer, static_cast<std::size_t>(n)));
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    ended_ = true;
  }
}

} // namespace lnx
