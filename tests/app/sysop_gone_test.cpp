// The chat ends as if the sysop had pressed ESC when nobody is left to press it: the
// sysop's keyboard has ended (a terminal that went away without a SIGHUP), or, with no
// keyboard at all, the caller has hung up. First through the keyboard itself, then the
// real door with a terminal whose far side closes, and with no terminal at all.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fixture/DemoBbs.h"
#include "console/views/LinuxKeyboard.h"
#include "console/views/StopKeyboard.h"
#include "console/views/TerminalView.h"
#include "linux/wait/MachineWait.h"
#include "support/ChildProcess.h"
#include "support/DoorShell.h"
#include "support/Files.h"
#include "support/LinePeer.h"
#include "support/RawCaller.h"
#include "support/ScratchDir.h"
#include "support/Tmux.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testfiles::readFile;

enum class Input { Open, EndOfFile, FarSideClosed, None };

// The keyboard's descriptor as a row asks for it, with "typed" already sent.
struct KeyboardInput {
  int fd = -1; // none: a run without a terminal
  int other = -1;

  KeyboardInput(Input input, const std::string& typed) {
    int ends[2];
    switch (input) {
    case Input::Open:
    case Input::EndOfFile:
      EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
      fd = ends[0];
      other = ends[1];
      linetest::writeAll(other, typed);
      if (input == Input::EndOfFile)
        closeOther();
      break;
    case Input::FarSideClosed:
      // The keyboard on a pty's master whose slave has closed: reads say EIO (a slave
      // whose master closed reads end of file instead).
      EXPECT_EQ(openpty(&fd, &other, nullptr, nullptr, nullptr), 0);
      closeOther();
      {
        char probe = 0;
        EXPECT_EQ(read(fd, &probe, 1) < 0 ? errno : 0, EIO);
      }
      break;
    case Input::None:
      break;
    }
  }
  ~KeyboardInput() {
    closeOther();
    if (fd >= 0)
      close(fd);
  }
  void closeOther() {
    if (other >= 0)
      close(other);
    other = -1;
  }
};

TEST(StopKeyboard, PressesEscOnlyWhenNobodyIsLeft) {
  struct Row {
    const char* name;
    Input input;
    bool callerGone;
    std::string typed;
    std::vector<std::string> keys; // what readKey gives, call by call
  };
  const Row rows[] = {
      {"a sysop at the keyboard", Input::Open, true, "a", {"a", ""}},
      {"the keyboard at end of file", Input::EndOfFile, false, "ab", {"a", "b", "\x1b"}},
      {"a terminal whose far side closed", Input::FarSideClosed, false, "", {"\x1b"}},
      {"no keyboard, a caller on the line", Input::None, false, "", {"", ""}},
      {"no keyboard, the caller hung up", Input::None, true, "", {"\x1b"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    KeyboardInput input(row.input, row.typed);
    lnx::MachineWait wait(0);
    lnx::LinuxKeyboard keyboard(wait);
    std::optional<lnx::TerminalView> terminal;
    if (input.fd >= 0) {
      terminal.emplace(input.fd, keyboard);
      wait.join(*terminal);
    }
    lnx::StopKeyboard stop(keyboard, terminal ? &*terminal : nullptr,
                           [&row] { return row.callerGone; });
    for (const std::string& key : row.keys)
      EXPECT_EQ(stop.readKey(), key);
  }
}

// The door run by a shell script in a session of its own, with no controlling terminal
// unless the script opens one; bounded waits for its end, and a door still running
// after a failed check is stopped by its pid.
class DoorWithoutSysop : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testfiles::makeScratchDir("gone");
    ASSERT_FALSE(dir.empty());
    bbs = dir / "bbs";
    fixture::writeDemoBbs(bbs, false);
  }
  void TearDown() override {
    if (shell > 0 && !ended()) {
      const pid_t door = e2e::pidIn(dir / "door.pid");
      if (door > 0 && e2e::commandName(door) == "gm_dt10")
        kill(door, SIGKILL);
      kill(shell, SIGKILL);
      waitpid(shell, nullptr, 0);
    }
    testfiles::removeScratchDir(dir);
  }

  // Runs "script" with /bin/sh in a new session; the door's pid goes to door.pid.
  void start(const std::string& script) {
    const std::string text = "cd '" + bbs.string() + "' || exit 99\n" + script;
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    std::vector<std::string> words{"/bin/sh", "-c", text};
    ASSERT_EQ(posix_spawn(&shell, "/bin/sh", nullptr, &attributes, e2e::argvPointers(words).data(),
                          environ),
              0);
    posix_spawnattr_destroy(&attributes);
  }

  bool ended() {
    if (status)
      return true;
    const std::optional<int> raw = e2e::reapWithin(shell, e2e::Millis(0));
    if (!raw)
      return false;
    status = e2e::exitCodeOf(*raw).value_or(-1);
    return true;
  }
  std::optional<int> exitStatus() {
    e2e::waitUntil([this] { return ended(); });
    return status;
  }

  fs::path dir;
  fs::path bbs;
  pid_t shell = -1;
  std::optional<int> status;
};

TEST_F(DoorWithoutSysop, TerminalGoneWithoutHangUpSignalEndsTheChat) {
  // The sysop's terminal, as a terminal emulator holds it; its far side is closed below.
  int master = -1;
  int slave = -1;
  char name[128];
  winsize size{25, 80, 0, 0};
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, &size), 0);
  fcntl(master, F_SETFD, FD_CLOEXEC);
  // Held until the door has the terminal: a pty's far side reads EIO while no one has
  // it open.
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  // The shell leads the session with the terminal as its controlling one and ignores
  // SIGHUP, so the door is told nothing when the terminal goes: its reads just end.
  start("trap '' HUP\nexec 0<>" + std::string(name) + " 1>&0 2>&0\n" + e2e::doorCommand("0") +
        "\necho $? > ../door.status\n");
  std::string shown;
  while (shown.find("QuIlLoN") == std::string::npos) {
    const std::string more = linetest::readSome(master);
    ASSERT_FALSE(more.empty()) << shown;
    shown += more;
  }
  close(slave);
  close(master);

  EXPECT_EQ(exitStatus(), 0);
  EXPECT_EQ(readFile(dir / "door.status"), "0\n");
  EXPECT_PRED1(e2e::isShortChatMinutes, readFile(bbs / "GM_DT10.TMP"));
}

TEST_F(DoorWithoutSysop, NoTerminalAtAllEndsWhenTheCallerHangsUp) {
  start(e2e::doorCommand("--console none --com 1=tcp-listen:127.0.0.1:0 1 </dev/null "
                         ">../door.out 2>../door.err"));
  const uint16_t port = e2e::listeningPortIn(dir / "door.err");
  ASSERT_NE(port, 0) << readFile(dir / "door.err");

  e2e::RawCaller caller;
  ASSERT_TRUE(caller.connectTo(port));
  ASSERT_TRUE(caller.receiveUntil("QuIlLoN")) << caller.received;
  EXPECT_FALSE(ended()) << "the chat goes on while the caller is there";
  caller.hangUp();

  EXPECT_EQ(exitStatus(), 0);
  EXPECT_PRED1(e2e::isShortChatMinutes, readFile(bbs / "GM_DT10.TMP"));
}

} // namespace
