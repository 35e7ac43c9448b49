/*
 * Runs one poll round for a single line: the line registers its descriptors, poll sleeps, and the
 * line then gets the results.
 */
#include "linux/port/LineWait.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "linux/line/LineWaitInterrupted.h"

namespace lnx {

bool waitOnLine(LinuxLine& line, int timeoutMs, int interruptFd) {
  PollSet set;
  line.watch(set);
  if (set.empty()) {
    line.ready(set);
    return false;
  }
  const std::size_t interrupt = set.add(interruptFd, POLLIN);
  int ready = 0;
  do {
    set.clearResults();
    ready = poll(set.data(), set.size(), timeoutMs);
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) {
    throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
  }
  // Checked before the line is served, so an interrupt wins even when caller bytes arrived in the
  // same poll.
  if (set.revents(interrupt) != 0) {
    throw LineWaitInterrupted();
  }
  line.ready(set);
  return ready > 0;
}

} // namespace lnx
