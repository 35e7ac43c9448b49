/*
 * Takes a forked child off its terminal, polls for its end and decodes its wait status.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {

void detachFromTerminal() {
  setsid();
  const int null = open("/dev/null", O_RDWR);
  dup2(null, STDIN_FILENO);
  dup2(null, STDOUT_FILENO);
}

std::optional<int> reapWithin(pid_t child, Millis bound) {
  int status = 0;
  // With WNOHANG, waitpid gives 0 while the child runs, so the wait can expire.
  if (!waitUntil([&] { return waitpid(child, &status, WNOHANG) == child; }, bound))
    return std::nullopt;
  return status;
}

std::optional<int> exitCodeOf(int waitStatus) {
  if (!WIFEXITED(waitStatus))
    return std::nullopt;
  return WEXITSTATUS(waitStatus);
}

} // namespace e2e
