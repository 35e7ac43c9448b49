/*
 * Forks a child that runs make, sends its line through a pipe and then sleeps; the parent reads
 * the line, kills the child and confirms that SIGKILL ended it.
 */
#include "support/KilledChild.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/ChildProcess.h"

namespace testdoor {
namespace {

constexpr int kAnswerBoundMs = 20000;

[[noreturn]] void childRuns(int out, const std::function<std::string()>& make) {
  std::string line;
  try {
    line = make() + "\n";
  } catch (...) {
    // _exit skips the exit handlers and stream flushes inherited from the parent.
    _exit(1);
  }
  if (write(out, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
    _exit(1);
  // The child must stay alive here, so that only the signal ends it and no cleanup runs.
  for (;;)
    pause();
}

std::string lineFrom(int in) {
  std::string line;
  while (line.empty() || line.back() != '\n') {
    pollfd ready{in, POLLIN, 0};
    if (poll(&ready, 1, kAnswerBoundMs) <= 0)
      return {};
    char chunk[256];
    const ssize_t count = read(in, chunk, sizeof chunk);
    if (count <= 0)
      return {};
    line.append(chunk, static_cast<std::size_t>(count));
  }
  line.pop_back();
  return line;
}

} // namespace

std::string madeByAKilledChild(const std::function<std::string()>& make) {
  int ends[2];
  if (pipe(ends) != 0)
    return {};
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    childRuns(ends[1], make);
  }
  // Without this close, a child that dies early would never show as end of file.
  close(ends[1]);
  const std::string line = child > 0 ? lineFrom(ends[0]) : std::string();
  close(ends[0]);
  if (child < 0)
    return {};
  kill(child, SIGKILL);
  const std::optional<int> status = e2e::reapWithin(child);
  if (!status || !WIFSIGNALED(*status) || WTERMSIG(*status) != SIGKILL)
    return {};
  return line;
}

} // namespace testdoor
