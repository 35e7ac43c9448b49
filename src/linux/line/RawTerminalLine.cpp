#include "linux/line/RawTerminalLine.h"

#include <unistd.h>

#include "linux/os/TerminalGuard.h"

namespace lnx {

RawTerminalLine::RawTerminalLine(std::unique_ptr<pc::Line> inner, int fd)
    : LineWrapper(std::move(inner)), fd_(fd) {
  if (!isatty(fd_) || tcgetattr(fd_, &settings_) != 0) {
    return;
  }
  const termios raw = TerminalGuard::rawFrom(settings_);
  saved_ = tcsetattr(fd_, TCSANOW, &raw) == 0;
}

RawTerminalLine::~RawTerminalLine() {
  // The door's last bytes leave before the settings change back, as they were sent raw;
  // an inherited descriptor is closed with the line, so the settings go back first.
  flush();
  if (saved_) {
    tcsetattr(fd_, TCSANOW, &settings_);
  }
  releaseInner();
}

} // namespace lnx
