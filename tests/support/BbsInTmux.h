#pragma once
// A fixture for the end-to-end tests of the door in tmux: one demo BBS directory and one
// tmux server per test, all of their own, so that tests run side by side under ctest. The
// door runs from a script in the BBS directory (support/DoorShell.h).
#include <gtest/gtest.h>

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/DoorShell.h"
#include "support/Tmux.h"

namespace e2e {

class BbsInTmux : public ::testing::Test {
 protected:
  // From SetUp: the directory (named for name), the BBS in dir/bbs, the tmux server.
  void makeBbs(const std::string& name, bool colorCycle);
  // A door still running in session "door" after a failed check: stopped by its pid, and
  // only while it is still ours (its wrapper has not ended and the pid still runs
  // gm_dt10); then the wrapper is waited for, as it writes into the directory.
  void stopDoorLeftRunning();
  // From TearDown, once the door has ended: the tmux server, then the directory.
  void removeBbs();

  pid_t doorPid() { return pidIn(dir / "door.pid"); }
  uint16_t listeningPort() { return listeningPortIn(dir / "door.err"); }
  // The status the session's script wrote to statusFile, once the session has ended.
  std::optional<int> statusOnceEnded(const std::string& session,
                                     const std::filesystem::path& statusFile);
  bool waitForPicture(const std::string& session, const std::vector<std::string>& picture) {
    return tmux->waitForPicture(session, picture);
  }
  std::string shown(const std::string& session) { return tmux->screen(session); }

  std::filesystem::path dir;
  std::filesystem::path bbs;
  std::optional<Tmux> tmux;
};

} // namespace e2e
