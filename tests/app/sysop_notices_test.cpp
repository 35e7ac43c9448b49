// What the Linux program tells the sysop beside the door's own screens: a serial line that
// waits for DCD, the attached sysop's status line as the carrier goes, the sysop's
// extended keys kept out of the chat, and a console served by another user.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/CarrierWaitNotice.h"
#include "app/sysop/ChatKeyFilter.h"
#include "console/attach/AttachClient.h"
#include "console/attach/AttachProtocol.h"
#include "fixture/BbsDescription.h"
#include "fixture/BbsWriter.h"
#include "fixture/DemoBbs.h"
#include "linux/line/LineWrapper.h"
#include "linux/port/LineSetting.h"
#include "sim/CallerPeer.h"
#include "support/ChildProcess.h"
#include "support/ConsolePeer.h"
#include "support/RawCaller.h"
#include "support/ScratchDir.h"
#include "support/Tmux.h"
#include "support/VtScreen.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(CarrierWaitNotice, ASerialLineWithoutCarrierSaysItWaitsForDcd) {
  struct Row {
    const char* name;
    const char* line;
    bool carrier;
    bool said;
  };
  const Row rows[] = {
      {"serial, no carrier yet", "serial:/dev/ttyS9@9600", false, true},
      {"serial, the modem has answered", "serial:/dev/ttyS9@9600", true, false},
      {"a listener says so itself", "tcp-listen:127.0.0.1:0", false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    lnx::ComPortSetting setting;
    setting.line = row.line;
    setting.lineSetting = lnx::parseLineSetting(row.line);
    const bool carrier = row.carrier;
    // No device is opened: whatever the setting says, the port gets a simulated peer with the
    // row's carrier state, so /dev/ttyS9 need not exist.
    const lnx::LineOpener open = [carrier](int, const lnx::ComPortSetting&) {
      auto peer = std::make_unique<sim::CallerPeer>();
      peer->setCarrier(carrier);
      return std::make_unique<lnx::LineWrapper>(std::move(peer));
    };
    std::ostringstream messages;
    EXPECT_NE(lnx::openNotingCarrierWait(open, 2, setting, messages), nullptr);
    if (row.said) {
      EXPECT_NE(messages.str().find("gm_dt10: COM2 waits for a caller: no carrier yet on "
                                    "/dev/ttyS9 (the modem raises DCD when it answers)"),
                std::string::npos)
          << messages.str();
    } else {
      // Compared with the empty string rather than searched, so a notice in other words fails too.
      EXPECT_EQ(messages.str(), "");
    }
  }
}

// Gives one scripted key for each call, in order, and then the empty string, which stands for "no
// key", however often it is asked.
class ScriptedKeys : public pc::Keyboard {
 public:
  explicit ScriptedKeys(std::vector<std::string> keys) : keys_(std::move(keys)) {}
  std::string readKey() override {
    if (next_ == keys_.size())
      return {};
    return keys_[next_++];
  }

 private:
  std::vector<std::string> keys_;
  std::size_t next_ = 0;
};

// Arrows, function keys and Delete never reach the chat; after its ESC the closing
// output's page prompt takes any key again.
TEST(ChatKeyFilter, TheSysopsExtendedKeysStayOutOfTheChat) {
  // The lengths are needed because these keys begin with a NUL byte: built from the bare literal,
  // each string would end there and be empty.
  const std::string up("\0H", 2);
  const std::string f1("\0;", 2);
  const std::string del("\0S", 2);
  ScriptedKeys keys({"a", up, "b", f1, del, "\r", "\x1b", up});
  lnx::ChatKeyFilter filter(keys);
  std::vector<std::string> given;
  // Eight reads for eight keys: a key held back uses up its own call and reads as empty, so
  // answers line up with the script. The same arrow gives "" at index 1 and comes through at index
  // 7, after the ESC at index 6.
  for (int i = 0; i < 8; ++i)
    given.push_back(filter.readKey());
  EXPECT_EQ(given, (std::vector<std::string>{"a", "", "b", "", "", "\r", "\x1b", up}));
}

// The real door on a TCP line with its console on a socket: the sysop's arrow key does
// not reach the caller, and the attached sysop's status line shows the carrier gone
// without a key being pressed.
class AttachedStatus : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testfiles::makeScratchDir("status");
    ASSERT_FALSE(dir.empty());
    fixture::writeDemoBbs(dir, true);
    // Close-on-exec keeps both pipe ends out of the door. The copy dup2 makes on its stderr does
    // not inherit the flag and stays open.
    ASSERT_EQ(pipe2(errors, O_CLOEXEC), 0);
    door = fork();
    if (door == 0) {
      e2e::detachFromTerminal();
      dup2(errors[1], STDERR_FILENO);
      // _exit, not exit: the forked child must not run the test program's exit handlers or flush
      // its copied output buffers.
      if (chdir(dir.c_str()) != 0)
        _exit(127);
      // The test later connects to node1.sock, so %n has to come out as the node number 1.
      std::vector<std::string> words{GM_DT10_BINARY,
                                     "--console=unix:" + (dir / "node%n.sock").string(),
                                     "--com=1=tcp-listen:127.0.0.1:0", "1"};
      execv(GM_DT10_BINARY, e2e::argvPointers(words).data());
      _exit(127);
    }
    // With the parent's copy closed, a door that dies early gives end of file on errors[0], and
    // listeningPort stops before its full bound.
    close(errors[1]);
  }
  // The sysop's connection goes first, then the door has five seconds to end by itself before it
  // is killed and reaped. A test that has reaped the door sets it to -1 to skip this.
  void TearDown() override {
    if (sysop >= 0)
      close(sysop);
    if (door > 0 && !e2e::reapWithin(door, 5s)) {
      kill(door, SIGKILL);
      e2e::reapWithin(door);
    }
    close(errors[0]);
    testfiles::removeScratchDir(dir);
  }
  // The port the door's listener says it waits on.
  std::optional<uint16_t> listeningPort() {
    std::string text;
    const std::string said = "waits for a caller on port ";
    const auto deadline = Clock::now() + e2e::kWaitBound;
    while (Clock::now() < deadline) {
      // The line end must have arrived as well, since a read may stop inside the number: "port 40"
      // could be the start of "port 40123". stoi then stops at the first character that is no
      // digit.
      const auto at = text.find(said);
      if (at != std::string::npos && text.find('\n', at) != std::string::npos)
        return static_cast<uint16_t>(std::stoi(text.substr(at + said.size())));
      pollfd readable{errors[0], POLLIN, 0};
      // The short poll only brings the loop back to its deadline check; silence is no failure yet.
      if (poll(&readable, 1, 100) <= 0)
        continue;
      char buffer[256];
      const ssize_t n = read(errors[0], buffer, sizeof buffer);
      if (n <= 0)
        break;
      text.append(buffer, static_cast<size_t>(n));
    }
    return std::nullopt;
  }
  // Screen messages until one holds text; false when none does within the bound.
  bool screenShows(const std::string& text, e2e::Millis bound) {
    const auto deadline = Clock::now() + bound;
    for (;;) {
      const auto left = std::chrono::duration_cast<e2e::Millis>(deadline - Clock::now());
      if (left.count() <= 0)
        return false;
      const std::string message = e2e::receiveMessage(sysop, left);
      if (message.empty())
        return false;
      if (message[0] == lnx::attach::kScreen && message.find(text) != std::string::npos)
        return true;
    }
  }

  fs::path dir;
  // Pipe for the door's stderr: the test reads [0], the door writes to [1].
  int errors[2] = {-1, -1};
  pid_t door = -1;
  int sysop = -1;
};

TEST_F(AttachedStatus, ArrowKeysStayOutAndCarrierLostShowsWithinASecond) {
  const std::optional<uint16_t> port = listeningPort();
  ASSERT_TRUE(port.has_value());
  e2e::RawCaller caller;
  ASSERT_TRUE(caller.connectTo(*port));
  // Tried again until it works, as the console socket may not exist yet. The descriptor goes into
  // the fixture so that TearDown closes it even when a later check fails.
  ASSERT_TRUE(e2e::waitUntil([&] {
    sysop = e2e::connectToConsole(dir / "node1.sock");
    return sysop >= 0;
  }));
  const std::string redraw = lnx::attach::redrawMessage(lnx::TerminalSize{26, 80});
  ASSERT_EQ(send(sysop, redraw.data(), redraw.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(redraw.size()));
  ASSERT_TRUE(screenShows("min left", e2e::kWaitBound));
  // The sysop's arrow key between two letters: the caller sees the letters only.
  const std::string keys = std::string(1, lnx::attach::kKeys) + "a\x1b[Ab";
  ASSERT_EQ(send(sysop, keys.data(), keys.size(), MSG_NOSIGNAL), static_cast<ssize_t>(keys.size()));
  ASSERT_TRUE(caller.receiveUntil("b"));
  // A NUL is the first byte of an extended key, as in the ChatKeyFilter test, so one here would
  // mean the arrow had got through.
  EXPECT_EQ(caller.received.find('\0'), std::string::npos);
  caller.hangUp();
  EXPECT_TRUE(screenShows("carrier lost", 1000ms));
  const std::string esc = std::string(1, lnx::attach::kKeys) + "\x1b";
  send(sysop, esc.data(), esc.size(), MSG_NOSIGNAL);
  const std::optional<int> status = e2e::reapWithin(door);
  door = -1;
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(e2e::exitCodeOf(*status), 0);
}

// Root is let in only as the door's own user: it is told which one, and how.
TEST(AttachToAnotherUser, NamesTheUserAndTheWayIn) {
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root to serve a socket as another user";
  const fs::path dir = testfiles::makeScratchDir("other");
  ASSERT_FALSE(dir.empty());
  // The server creates its socket after it has become nobody, so that user needs write access to
  // the directory.
  chmod(dir.c_str(), 0777);
  const fs::path path = dir / "node1.sock";
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  // Copied out because getpwnam returns static storage that a later user lookup in this process
  // may overwrite.
  const uid_t uid = nobody->pw_uid;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t server = fork();
  if (server == 0) {
    close(ready[0]);
    // The group is changed first: once the user id is dropped, the process may no longer change
    // its group.
    if (setgid(nobody->pw_gid) != 0 || setuid(uid) != 0)
      _exit(3);
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 1) != 0)
      _exit(4);
    // Sent only after listen, from when a connection is queued even if accept has not yet been
    // reached.
    [[maybe_unused]] ssize_t n = write(ready[1], "r", 1);
    const int peer = accept(fd, nullptr, nullptr);
    char byte = 0;
    n = read(peer, &byte, 1); // until the client has let go
    _exit(0);
  }
  // Without this close, a server that exits with 3 or 4 would leave the read below blocked; now it
  // returns 0 and the check fails.
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  testing::internal::CaptureStderr();
  const int status = lnx::runAttachClient(path.string());
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_NE(said.find("is served by user nobody (uid " + std::to_string(uid) + ")"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("sudo -u nobody gm_dt10 attach " + path.string()), std::string::npos) << said;
  // The server ends once its read returns, so reaping it also shows that the client did not keep
  // its connection open.
  EXPECT_TRUE(e2e::reapWithin(server).has_value());
  testfiles::removeScratchDir(dir);
}

// The door's closing line ends without a line end when the caller has no record: the
// advice after it starts a line of its own on the sysop's screen.
TEST(SysopScreenAdvice, StartsOnALineOfItsOwn) {
  const fs::path dir = testfiles::makeScratchDir("advice");
  ASSERT_FALSE(dir.empty());
  // The user file is left out, so node 0 names user 1 but no record can be found for it.
  fixture::writeBbs(fixture::parseDescription("main port=uart channels=2\n"
                                              "paths data=DATA\\ control=DATA\\\n"
                                              "node 0 speed=0 user=1\n"
                                              "raw userfile.dat absent\n"
                                              "chatconfig example\n"),
                    dir);
  // The same size as the screen the output is replayed on, so lines wrap and scroll alike on both.
  winsize size{};
  size.ws_row = scenario::VtScreen::kRows;
  size.ws_col = scenario::VtScreen::kColumns;
  int terminal = -1;
  const pid_t door = forkpty(&terminal, nullptr, nullptr, &size);
  if (door == 0) {
    // With stderr discarded, advice found on the screen must have come through the terminal
    // itself.
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    if (chdir(dir.c_str()) != 0)
      _exit(127);
    std::vector<std::string> words{GM_DT10_BINARY, "0"};
    execv(GM_DT10_BINARY, e2e::argvPointers(words).data());
    _exit(127);
  }
  ASSERT_GT(door, 0);
  std::string shown;
  for (;;) {
    pollfd readable{terminal, POLLIN, 0};
    // The bound starts anew with each read: it limits how long the door may be silent, not its
    // whole run.
    if (poll(&readable, 1, static_cast<int>(e2e::kWaitBound.count())) <= 0)
      break;
    char buffer[4096];
    const ssize_t n = read(terminal, buffer, sizeof buffer);
    if (n <= 0)
      break; // EIO once the door has ended
    shown.append(buffer, static_cast<size_t>(n));
  }
  close(terminal);
  const std::optional<int> status = e2e::reapWithin(door);
  if (!status)
    kill(door, SIGKILL);
  scenario::VtScreen screen;
  screen.feedUtf8(shown);
  int adviceRow = 0;
  // Rows count from 1, so 0 means not found. The check below asks for more than 1 because the row
  // above is read too.
  for (int row = 1; row <= scenario::VtScreen::kRows && adviceRow == 0; ++row) {
    if (screen.text(row).find("gm_dt10: no caller:") != std::string::npos)
      adviceRow = row;
  }
  ASSERT_GT(adviceRow, 1) << shown;
  // rfind from position 0 can match only at the start of the row, so advice tacked on after other
  // text fails.
  EXPECT_EQ(screen.text(adviceRow).rfind("gm_dt10: no caller:", 0), 0u) << screen.text(adviceRow);
  EXPECT_NE(screen.text(adviceRow - 1).find("DrAkE."), std::string::npos)
      << screen.text(adviceRow - 1);
  testfiles::removeScratchDir(dir);
}

} // namespace
