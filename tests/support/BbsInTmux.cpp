/*
 * Builds and tears down what a test needs to run the door in tmux. The server name joins the
 * process id with a counter, which keeps both parallel processes and tests within one process
 * apart.
 */
#include "support/BbsInTmux.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "fixture/DemoBbs.h"
#include "support/ScratchDir.h"

namespace e2e {

void BbsInTmux::makeBbs(const std::string& name, bool colorCycle) {
  dir = testfiles::makeScratchDir(name);
  // A failed ASSERT leaves only this function, with tmux still empty; stopDoorLeftRunning
  // therefore tests it first.
  ASSERT_FALSE(dir.empty());
  bbs = dir / "bbs";
  fixture::writeDemoBbs(bbs, colorCycle);
  static std::atomic<int> serial{0};
  tmux.emplace("gm_" + name + "_" + std::to_string(getpid()) + "_" + std::to_string(serial++),
               (dir / "tmux.conf").string());
}

void BbsInTmux::stopDoorLeftRunning() {
  if (!tmux || tmux->format("door", "#{pane_dead}") != "0")
    return;
  const pid_t pid = doorPid();
  if (pid > 0 && processExists(pid) && commandName(pid) == "gm_dt10") {
    kill(pid, SIGKILL);
    tmux->waitForExit("door");
  }
}

void BbsInTmux::removeBbs() {
  tmux.reset(); // ends whatever still runs in its panes
  testfiles::removeScratchDir(dir);
}

std::optional<int> BbsInTmux::statusOnceEnded(const std::string& session,
                                              const std::filesystem::path& statusFile) {
  // Waiting comes first because the session's script writes the status file.
  if (!tmux->waitForExit(session))
    return std::nullopt;
  return statusIn(statusFile);
}

} // namespace e2e
