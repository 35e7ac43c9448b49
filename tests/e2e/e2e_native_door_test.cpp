// End to end under a stand-in Linux BBS: a real telnet client (inetutils telnet under
// cp437term, in tmux) calls the stand-in, which hands the caller to the real door each way
// such BBSes do, with a drop file describing the call:
//   - on stdio: a pty in line mode that is also the door's controlling terminal, the BBS
//     relaying the caller's telnet connection to it (DOOR.SYS), SIGHUP on hang-up;
//   - on a local port the door connects to, the BBS relaying (DORINFO1.DEF), the
//     connection closed on hang-up;
//   - as the caller's socket itself, inherited as descriptor 3 with telnet still in the
//     stream (DOOR32.SYS), the door alone with its caller.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "linux/net/TelnetCodec.h"
#include "support/ChildProcess.h"
#include "support/DropFileText.h"
#include "support/Files.h"
#include "support/LinePeer.h"
#include "support/LoopbackListener.h"
#include "support/ScratchDir.h"
#include "support/Tmux.h"

namespace {

namespace fs = std::filesystem;
using dropfiletext::crlfLines;
using e2e::Tmux;
using testfiles::readFile;

const std::string kDivider = "│";

std::string callerPaneRow(const std::string& text) {
  return std::string(39, ' ') + kDivider + text;
}

bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cflag == b.c_cflag;
}

class NativeDoor : public ::testing::Test {
 public:
  void SetUp() override {
    if (!e2e::haveProgram("tmux") || !e2e::haveProgram("telnet"))
      GTEST_SKIP() << "tmux or telnet is not installed";
    dir = testfiles::makeScratchDir("native");
    ASSERT_FALSE(dir.empty());
    doorDir = dir / "door";
    privateDrives = dir / "tmp";
    fs::create_directories(doorDir);
    fs::create_directories(privateDrives);
    std::ofstream(doorDir / "GM_DT10.cfg") << "9,7,U,1,5,N,1,9,U,5,A,U\r\n";
    static std::atomic<int> serial{0};
    tmux.emplace("gm_native_" + std::to_string(getpid()) + "_" + std::to_string(serial++),
                 (dir / "tmux.conf").string());
  }

  void TearDown() override {
    stopRelay = true;
    if (relay.joinable())
      relay.join();
    if (doorPid > 0 && !exited) {
      kill(doorPid, SIGKILL);
      waitpid(doorPid, nullptr, 0);
    }
    for (int fd : {callerFd, master, bbsListener, doorConnection})
      if (fd >= 0)
        close(fd);
    tmux.reset();
    testfiles::removeScratchDir(dir);
  }

  // The caller dials the BBS; the BBS answers.
  void callerDialsIn() {
    uint16_t port = 0;
    const int listener = e2e::listenOnLoopback(port);
    ASSERT_GE(listener, 0);
    ASSERT_TRUE(tmux->start("caller", 80, 25, e2e::cp437TelnetCommand(port)));
    callerFd = e2e::acceptWithin(listener);
    close(listener);
    ASSERT_GE(callerFd, 0);
  }

  std::vector<std::string> doorArguments(const std::string& dropFile,
                                         const std::vector<std::string>& more) {
    std::vector<std::string> args{GM_DT10_BINARY, "--dropfile", (dir / dropFile).string()};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  [[noreturn]] static void execDoorFor(NativeDoor& test, const std::vector<std::string>& args) {
    execDoor(args, test.doorDir, test.dir / "door.err", test.privateDrives);
  }

  [[noreturn]] static void execDoor(std::vector<std::string> args, const fs::path& in,
                                    const fs::path& errors, const fs::path& tmp) {
    if (chdir(in.c_str()) != 0)
      _exit(99);
    int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(err, STDERR_FILENO);
    setenv("TMPDIR", tmp.c_str(), 1);
    execv(args[0].c_str(), e2e::argvPointers(args).data());
    _exit(98);
  }

  // The BBS relays between the caller's telnet connection and the door's side, as such a
  // BBS does: telnet taken off the caller's stream, the door's bytes escaped for it.
  // When the caller hangs up, onHangUp runs.
  void startRelay(int doorSide, std::function<void()> onHangUp) {
    relay = std::thread([this, doorSide, onHangUp] {
      lnx::TelnetCodec telnet;
      linetest::writeAll(callerFd, telnet.start());
      while (!stopRelay) {
        pollfd fds[2] = {{callerFd, POLLIN, 0}, {doorSide, POLLIN, 0}};
        if (poll(fds, 2, 50) <= 0)
          continue;
        char chunk[4096];
        if (fds[0].revents) {
          const ssize_t n = read(callerFd, chunk, sizeof chunk);
          if (n <= 0) {
            onHangUp();
            return;
          }
          linetest::writeAll(doorSide, telnet.decode(std::string_view(chunk, size_t(n))));
          linetest::writeAll(callerFd, telnet.takeReplies());
        }
        if (fds[1].revents) {
          const ssize_t n = read(doorSide, chunk, sizeof chunk);
          if (n <= 0)
            return;
          linetest::writeAll(callerFd,
                             lnx::TelnetCodec::encode(std::string_view(chunk, size_t(n))));
        }
      }
    });
  }

  std::optional<int> doorExitStatus() {
    const std::optional<int> status = e2e::reapWithin(doorPid);
    if (!status)
      return std::nullopt;
    exited = true;
    return e2e::exitCodeOf(*status);
  }

  // What every hand-off must show: the drop file's caller in the name tag, DEL rubbing
  // out, key sequences leaving the pane as it was, ESC not ending the chat.
  void chatChecks(const std::string& callerName) {
    ASSERT_TRUE(tmux->waitForText("caller", "└───>  " + callerName)) << tmux->screen("caller");
    tmux->type("caller", "abc");
    ASSERT_TRUE(tmux->waitForRow("caller", 2, callerPaneRow("abc"))) << tmux->screen("caller");
    tmux->press("caller", "BSpace");
    ASSERT_TRUE(tmux->waitForRow("caller", 2, callerPaneRow("ab"))) << tmux->screen("caller");
    for (const char* key : {"Up", "Left", "Home", "End", "PageDown", "DC", "F1", "F5", "F12"})
      tmux->press("caller", key);
    tmux->type("caller", "d");
    ASSERT_TRUE(tmux->waitForRow("caller", 2, callerPaneRow("abd"))) << tmux->screen("caller");
    tmux->press("caller", "Escape");
    tmux->type("caller", "~");
    tmux->type("caller", "ok");
    ASSERT_TRUE(tmux->waitForRow("caller", 2, callerPaneRow("ok"))) << tmux->screen("caller");
    EXPECT_EQ(waitpid(doorPid, nullptr, WNOHANG), 0) << "the caller's ESC ended the door";
  }

  void callerHangsUp() {
    const std::vector<pid_t> telnet = e2e::descendantsNamed(tmux->panePid("caller"), "telnet");
    ASSERT_EQ(telnet.size(), 1u);
    kill(telnet.front(), SIGTERM);
  }

  void expectEndedAsOnEsc() {
    EXPECT_EQ(doorExitStatus(), std::optional<int>(0)) << readFile(dir / "door.err");
    EXPECT_PRED1(e2e::isShortChatMinutes, readFile(doorDir / "GM_DT10.TMP"));
    EXPECT_TRUE(fs::is_empty(privateDrives)) << "the private drive was left behind";
    EXPECT_FALSE(fs::exists(doorDir / "MAIN.CFG"));
  }

  fs::path dir, doorDir, privateDrives;
  std::optional<Tmux> tmux;
  int callerFd = -1, master = -1, bbsListener = -1, doorConnection = -1;
  pid_t doorPid = -1;
  bool exited = false;
  std::atomic<bool> stopRelay{false};
  std::thread relay;
};

// The three drop files, each describing the same kind of call; the caller's name the
// chat screen shows, and whether the file itself names the caller's line.
enum class DropFile { DoorSys, DorInfo, Door32Sys };

struct WrittenDropFile {
  std::string name;
  std::string callerName;
  bool namesTheLine; // DOOR32.SYS with the socket's descriptor
};

WrittenDropFile writeDropFile(DropFile kind, const fs::path& dir) {
  switch (kind) {
  case DropFile::DoorSys:
    std::ofstream(dir / "DOOR.SYS") << dropfiletext::doorSysText(
        {.baud = "38400", .node = "1", .minutesLeft = "40", .graphics = "GR", .pageLength = "24"});
    return {"DOOR.SYS", "Dan Dialer", false};
  case DropFile::DorInfo:
    std::ofstream(dir / "dorinfo1.def")
        << dropfiletext::dorInfoText({.emulation = "1", .minutesLeft = "25"});
    return {"dorinfo1.def", "Erin Early", false};
  case DropFile::Door32Sys:
    std::ofstream(dir / "DOOR32.SYS") << dropfiletext::door32SysText({.handle = "3",
                                                                      .baud = "115200",
                                                                      .bbsName = "Stand-in BBS",
                                                                      .userNumber = "7",
                                                                      .node = "2"});
    return {"DOOR32.SYS", "Carol", true};
  }
  return {};
}

// How the stand-in BBS hands its caller over.
enum class HandOff { StdioPty, LocalPort, InheritedSocket };

class HandedOver : public NativeDoor,
                   public ::testing::WithParamInterface<std::tuple<HandOff, DropFile>> {};

TEST_P(HandedOver, CallerChatsAndHangsUp) {
  const auto [handOff, kind] = GetParam();
  const WrittenDropFile dropFile = writeDropFile(kind, dir);
  callerDialsIn();
  std::optional<termios> bbsTerminal;
  switch (handOff) {
  case HandOff::StdioPty: {
    // The caller on a pty in line mode (echo, ICRNL, ONLCR, ISIG) that is the door's
    // stdio and controlling terminal; SIGHUP when the caller hangs up.
    winsize size{25, 80, 0, 0};
    const auto args = doorArguments(dropFile.name, {"--com", "1=stdio"});
    doorPid = forkpty(&master, nullptr, nullptr, &size);
    ASSERT_GE(doorPid, 0);
    if (doorPid == 0)
      execDoorFor(*this, args);
    bbsTerminal.emplace();
    ASSERT_EQ(tcgetattr(master, &*bbsTerminal), 0);
    ASSERT_TRUE(bbsTerminal->c_lflag & ECHO);
    startRelay(master, [this] { kill(doorPid, SIGHUP); });
    break;
  }
  case HandOff::LocalPort: {
    // A local port the door connects to, its stdio a pty nobody reads; the connection
    // closed when the caller hangs up, with no signal.
    uint16_t port = 0;
    bbsListener = e2e::listenOnLoopback(port);
    ASSERT_GE(bbsListener, 0);
    const auto args =
        doorArguments(dropFile.name, {"--console", "none", "--com",
                                      "1=tcp-connect:127.0.0.1:" + std::to_string(port)});
    doorPid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(doorPid, 0);
    if (doorPid == 0)
      execDoorFor(*this, args);
    bbsTerminal.emplace();
    ASSERT_EQ(tcgetattr(master, &*bbsTerminal), 0);
    doorConnection = e2e::acceptWithin(bbsListener);
    ASSERT_GE(doorConnection, 0);
    startRelay(doorConnection, [this] { shutdown(doorConnection, SHUT_RDWR); });
    break;
  }
  case HandOff::InheritedSocket: {
    // The caller's socket itself as descriptor 3, telnet still in the stream, on a node
    // with no terminal at all; the door sees the caller's end of file. A BBS that names
    // the socket in DOOR32.SYS has negotiated on it already, and the door only listens.
    std::vector<std::string> more;
    if (dropFile.namesTheLine)
      linetest::writeAll(callerFd, lnx::TelnetCodec().start());
    else
      more = {"--com", "1=fd:3,telnet"};
    const auto args = doorArguments(dropFile.name, more);
    doorPid = fork();
    ASSERT_GE(doorPid, 0);
    if (doorPid == 0) {
      e2e::detachFromTerminal();
      dup2(callerFd, 3);
      execDoorFor(*this, args);
    }
    break;
  }
  }
  chatChecks(dropFile.callerName);
  if (handOff == HandOff::StdioPty) {
    termios during{};
    ASSERT_EQ(tcgetattr(master, &during), 0);
    EXPECT_FALSE(during.c_lflag & (ECHO | ICANON | ISIG));
    EXPECT_FALSE(during.c_oflag & OPOST);
  }
  callerHangsUp();
  expectEndedAsOnEsc();
  if (bbsTerminal) {
    termios after{};
    ASSERT_EQ(tcgetattr(master, &after), 0);
    EXPECT_TRUE(sameSettings(after, *bbsTerminal)) << "the BBS's terminal was not given back";
  }
}

std::string handOffName(const ::testing::TestParamInfo<std::tuple<HandOff, DropFile>>& info) {
  static const char* const kHandOffs[] = {"StdioPty", "LocalPort", "InheritedSocket"};
  static const char* const kFiles[] = {"DoorSys", "DorInfo", "Door32Sys"};
  return std::string(kHandOffs[static_cast<int>(std::get<0>(info.param))]) +
         kFiles[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(EachWayWithEachDropFile, HandedOver,
                         ::testing::Combine(::testing::Values(HandOff::StdioPty, HandOff::LocalPort,
                                                              HandOff::InheritedSocket),
                                            ::testing::Values(DropFile::DoorSys, DropFile::DorInfo,
                                                              DropFile::Door32Sys)),
                         handOffName);

// The door run with no terminal, to its end: its exit status.
std::optional<int> runAlone(NativeDoor& test, const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid == 0) {
    e2e::detachFromTerminal();
    NativeDoor::execDoorFor(test, args);
  }
  const std::optional<int> status = pid > 0 ? e2e::reapWithin(pid) : std::nullopt;
  if (!status) {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    return std::nullopt;
  }
  return e2e::exitCodeOf(*status);
}

TEST_F(NativeDoor, BadDropFilesEndTheDoorBeforeAnyCallerIsAnswered) {
  const struct {
    const char* name;
    const char* file;
    std::string text;
    std::vector<std::string> more;
    const char* said;
  } rows[] = {
      {"missing", "DOOR32.SYS", "", {"--com", "1=telnet-listen:127.0.0.1:0"}, "cannot be read"},
      {"not a drop file's name",
       "CHAIN.TXT",
       "x\r\n",
       {"--com", "1=telnet-listen:127.0.0.1:0"},
       "not a drop file name"},
      {"garbage",
       "DOOR32.SYS",
       "\x01\x02\r\nhello\r\n",
       {"--com", "1=telnet-listen:127.0.0.1:0"},
       "line 1"},
      {"a DOOR.SYS named DORINFO1.DEF",
       "DORINFO1.DEF",
       crlfLines({"COM1:", "38400", "8", "1"}),
       {"--com", "1=telnet-listen:127.0.0.1:0"},
       "line 4"},
      {"a socket the door was not given",
       "DOOR32.SYS",
       crlfLines({"2", "77", "0", "BBS", "1", "Real Name", "", "10", "9", "1", "1"}),
       {},
       "descriptor 77"},
      {"no socket handed over and no --com",
       "DOOR32.SYS",
       crlfLines({"2", "-1", "0", "BBS", "1", "Real Name", "", "10", "9", "1", "1"}),
       {},
       "--com"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path dropFile = dir / row.file;
    if (!row.text.empty())
      std::ofstream(dropFile, std::ios::binary) << row.text;
    EXPECT_EQ(runAlone(*this, doorArguments(row.file, row.more)), std::optional<int>(2));
    const std::string said = readFile(dir / "door.err");
    EXPECT_NE(said.find(row.said), std::string::npos) << said;
    EXPECT_EQ(said.find("waits for a caller"), std::string::npos) << said;
    EXPECT_EQ(readFile(dropFile), row.text); // the BBS's file as it was
    EXPECT_TRUE(fs::is_empty(privateDrives));
    EXPECT_FALSE(fs::exists(doorDir / "GM_DT10.TMP"));
    std::error_code ignored;
    fs::remove(dropFile, ignored);
  }
}

TEST_F(NativeDoor, ConsoleOnTheCallersTerminalIsRefused) {
  winsize size{25, 80, 0, 0};
  const std::vector<std::string> args{GM_DT10_BINARY, "--com", "1=stdio", "--console", "tty", "1"};
  doorPid = forkpty(&master, nullptr, nullptr, &size);
  ASSERT_GE(doorPid, 0);
  if (doorPid == 0)
    execDoorFor(*this, args);
  termios before{};
  ASSERT_EQ(tcgetattr(master, &before), 0);
  EXPECT_EQ(doorExitStatus(), std::optional<int>(2));
  EXPECT_NE(readFile(dir / "door.err").find("the terminal is the caller's line"), std::string::npos)
      << readFile(dir / "door.err");
  termios after{};
  ASSERT_EQ(tcgetattr(master, &after), 0);
  EXPECT_TRUE(sameSettings(after, before));
  EXPECT_FALSE(fs::exists(doorDir / "GM_DT10.TMP"));
}

} // namespace
