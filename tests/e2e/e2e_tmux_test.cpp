// End to end on Linux: the real door in a tmux pane as the sysop sees it, a real caller
// (inetutils telnet under luit, a raw TCP client, or the far side of a pty), both screens
// read back with capture-pane and compared with the pictures they should show.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "fixture/DemoBbs.h"
#include "support/LinePeer.h"
#include "support/TerminalQueries.h"
#include "support/Tmux.h"

namespace {

namespace fs = std::filesystem;
using e2e::Tmux;

constexpr int kColumns = 80;
constexpr int kRows = 25;

// The screen both sides see, as capture-pane gives it (CP437 shown as Unicode).
const std::string kCaller = "Carol Caller";     // the caller on channel 1
const std::string kLocalCaller = "Quinn Sysop"; // on channel 0 the sysop is the caller

// The name tags; the clear hint at column 68 covers the caller's name from its 21st letter.
std::string nameLine(const std::string& callerName) {
  std::string callerTag = callerName;
  callerTag.resize(20, ' ');
  return "└───> ·∙■ Quinn Sysop ■∙·              │└───>  " + callerTag + " ~=CLR SCN";
}
const std::string kBannerLine = "[·GM·]          DuPlExTaLk BY QuIlLoN DrAkE gravelmoth@bbs.local"
                                "          [·GM·]";
const std::string kClosingLine = "DuPlExTaLk. A Gravelmoth Release by QuIlLoN DrAkE.";
const std::string kDivider = "│";

// A pane row: the sysop's text at column 1, the divider at 40, the caller's text at 41.
std::string paneRow(const std::string& sysopText, const std::string& callerText) {
  std::string row = sysopText + std::string(39 - sysopText.size(), ' ') + kDivider + callerText;
  return row;
}

// The chat screen: the name line, rows 2 to 23 with the panes' texts on row 2, the banner.
std::vector<std::string> chatPicture(const std::string& sysopText, const std::string& callerText,
                                     const std::string& callerName = kCaller) {
  std::vector<std::string> picture{nameLine(callerName), paneRow(sysopText, callerText)};
  for (int row = 3; row <= 23; ++row)
    picture.push_back(paneRow("", ""));
  picture.push_back(kBannerLine);
  return picture;
}

std::vector<std::string> firstRows(std::vector<std::string> rows, std::size_t count) {
  rows.resize(count);
  return rows;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  return text;
}

// One BBS directory, one tmux server and one door run per test, all of their own, so
// that tests run side by side under ctest.
class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!e2e::haveProgram("tmux"))
      GTEST_SKIP() << "tmux is not installed";
    std::string pattern = (fs::temp_directory_path() / "gm_dt10_e2e_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    bbs = dir / "bbs";
    fixture::writeDemoBbs(bbs, false);
    static std::atomic<int> serial{0};
    const std::string socket =
        "gm_e2e_" + std::to_string(getpid()) + "_" + std::to_string(serial++);
    tmux.emplace(socket, (dir / "tmux.conf").string());
  }

  void TearDown() override {
    // A door still running after a failed check: stop it by its pid (and only while it
    // is still ours: its wrapper has not ended and the pid still runs gm_dt10).
    if (tmux && tmux->format("door", "#{pane_dead}") == "0") {
      const pid_t pid = doorPid();
      if (pid > 0 && e2e::processExists(pid) && e2e::commandName(pid) == "gm_dt10")
        kill(pid, SIGKILL);
    }
    tmux.reset();
    if (!dir.empty()) {
      std::error_code ignored;
      fs::remove_all(dir, ignored);
    }
  }

  // Runs the door in the BBS directory in session "door", between two readings of the
  // terminal's settings; its pid, standard error and exit status land in files.
  void startDoor(const std::string& arguments, int columns = kColumns, int rows = kRows) {
    std::ofstream script(dir / "run.sh");
    script << "cd '" << bbs.string() << "' || exit 99\n"
           << "stty -g > ../stty.before\n"
           << "sh -c 'echo $$ > ../door.pid; exec \"$0\" \"$@\"' '" << GM_DT10_BINARY << "' "
           << arguments << " 2> ../door.err\n"
           << "echo $? > ../door.status\n"
           << "stty -g > ../stty.after\n";
    script.close();
    ASSERT_TRUE(tmux->start("door", columns, rows, "sh '" + (dir / "run.sh").string() + "'"));
    ASSERT_TRUE(e2e::waitUntil([&] { return doorPid() > 0; }));
  }

  pid_t doorPid() { return static_cast<pid_t>(std::atoi(readFile(dir / "door.pid").c_str())); }

  // The port of a listening line, from the door's "waits for a caller on port N".
  uint16_t listeningPort() {
    std::smatch found;
    const std::regex waits("waits for a caller on port ([0-9]+)");
    std::string errors;
    e2e::waitUntil([&] {
      errors = readFile(dir / "door.err");
      return std::regex_search(errors, found, waits);
    });
    return found.empty() ? 0 : static_cast<uint16_t>(std::stoi(found[1]));
  }

  // The door's exit status once the wrapper has read the terminal's settings again.
  std::optional<int> exitStatus() {
    if (!tmux->waitForExit("door"))
      return std::nullopt;
    const std::string status = readFile(dir / "door.status");
    if (status.empty())
      return std::nullopt;
    return std::stoi(status);
  }

  void expectTerminalSettingsKept() {
    const std::string before = trimmed(readFile(dir / "stty.before"));
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(trimmed(readFile(dir / "stty.after")), before);
  }

  // The sysop's terminal's settings read from outside while the door runs.
  std::string paneTerminalSettings() {
    return trimmed(
        e2e::runProgram({"stty", "-g", "-F", tmux->format("door", "#{pane_tty}")}).output);
  }

  // A caller with inetutils telnet in session "caller", its CP437 shown by luit.
  void startTelnetCaller(uint16_t port) {
    ASSERT_NE(port, 0);
    ASSERT_TRUE(tmux->start("caller", kColumns, kRows,
                            "luit -encoding CP437 telnet -8 127.0.0.1 " + std::to_string(port)));
  }

  bool waitForPicture(const std::string& session, const std::vector<std::string>& picture) {
    return e2e::waitUntil(
        [&] { return firstRows(tmux->rows(session), picture.size()) == picture; });
  }

  std::string shown(const std::string& session) { return tmux->screen(session); }

  fs::path dir;
  fs::path bbs;
  std::optional<Tmux> tmux;
};

bool haveTelnetAndLuit() { return e2e::haveProgram("telnet") && e2e::haveProgram("luit"); }

// A raw TCP caller on loopback: what it receives is kept, in order.
class RawCaller {
 public:
  bool connectTo(uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawCaller() {
    if (fd_ >= 0)
      close(fd_);
  }
  void send(const std::string& bytes) { linetest::writeAll(fd_, bytes); }
  // Reads until the bytes received hold text, within the bound.
  bool receiveUntil(const std::string& text) {
    while (received.find(text) == std::string::npos) {
      const std::string more = linetest::readSome(fd_);
      if (more.empty())
        return false;
      received += more;
    }
    return true;
  }
  std::string received;

 private:
  int fd_ = -1;
};

TEST(EndToEndCommandLine, HelpPrintsUsage) {
  const e2e::ProgramResult help = e2e::runProgram({GM_DT10_BINARY, "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("usage: gm_dt10"), std::string::npos) << help.output;
  EXPECT_NE(help.output.find("--com N=LINE"), std::string::npos) << help.output;
}

TEST_F(EndToEnd, SysopAndTelnetCallerSeeTheSameChat) {
  if (!haveTelnetAndLuit())
    GTEST_SKIP() << "telnet or luit is not installed";
  startDoor("--com 1=telnet-listen:127.0.0.1:0 1");
  startTelnetCaller(listeningPort());
  ASSERT_TRUE(waitForPicture("door", chatPicture("", ""))) << shown("door");
  ASSERT_TRUE(waitForPicture("caller", chatPicture("", ""))) << shown("caller");

  tmux->type("door", "hello from quinn");
  tmux->type("caller", "hi from carol");
  const std::vector<std::string> picture = chatPicture("hello from quinn", "hi from carol");
  EXPECT_TRUE(waitForPicture("door", picture)) << shown("door");
  EXPECT_TRUE(waitForPicture("caller", picture)) << shown("caller");

  tmux->press("door", "Escape");
  EXPECT_EQ(exitStatus(), 0);
  EXPECT_TRUE(tmux->waitForText("caller", kClosingLine)) << shown("caller");
  EXPECT_TRUE(tmux->waitForText("caller", "Connection closed by foreign host.")) << shown("caller");
  EXPECT_TRUE(tmux->waitForText("door", kClosingLine)) << shown("door");
  EXPECT_PRED1(e2e::isShortChatMinutes, readFile(bbs / "GM_DT10.TMP"));
  expectTerminalSettingsKept();
}

TEST_F(EndToEnd, Utf8TelnetCallerIsAskedAndSeesTheSameChat) {
  if (!e2e::haveProgram("telnet"))
    GTEST_SKIP() << "telnet is not installed";
  // No luit: the door asks the caller's (UTF-8) terminal and sends it UTF-8.
  startDoor("--com 1=telnet-listen:127.0.0.1:0,auto 1");
  const uint16_t port = listeningPort();
  ASSERT_NE(port, 0);
  ASSERT_TRUE(
      tmux->start("caller", kColumns, kRows, "telnet -8 127.0.0.1 " + std::to_string(port)));
  tmux->type("caller", "howdy");
  tmux->type("door", "hello");
  const std::vector<std::string> picture = chatPicture("hello", "howdy");
  EXPECT_TRUE(waitForPicture("caller", picture)) << shown("caller");
  EXPECT_TRUE(waitForPicture("door", picture)) << shown("door");
  tmux->press("door", "Escape");
  EXPECT_EQ(exitStatus(), 0);
}

TEST_F(EndToEnd, CallerHangUpSilencesOutputAndEscStillEnds) {
  if (!haveTelnetAndLuit())
    GTEST_SKIP() << "telnet or luit is not installed";
  startDoor("--com 1=telnet-listen:127.0.0.1:0 1");
  startTelnetCaller(listeningPort());
  ASSERT_TRUE(waitForPicture("door", chatPicture("", ""))) << shown("door");
  tmux->type("door", "before");
  ASSERT_TRUE(waitForPicture("caller", chatPicture("before", ""))) << shown("caller");

  // The caller's client dies: the kernel closes its connection, and luit ends after it.
  const std::vector<pid_t> telnet = e2e::descendantsNamed(tmux->panePid("caller"), "telnet");
  ASSERT_EQ(telnet.size(), 1u);
  ASSERT_EQ(kill(telnet[0], SIGKILL), 0);
  ASSERT_TRUE(tmux->waitForExit("caller"));

  // Typed after the hang-up, and the closing line: neither is written anywhere. ESC is
  // taken after the typed keys, so the end of the run shows they were handled.
  tmux->type("door", " after");
  tmux->press("door", "Escape");
  EXPECT_EQ(exitStatus(), 0);
  const std::vector<std::string> rows = tmux->rows("door");
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[1], paneRow("before", "")) << shown("door");
  EXPECT_EQ(shown("door").find(kClosingLine), std::string::npos) << shown("door");
  EXPECT_PRED1(e2e::isShortChatMinutes, readFile(bbs / "GM_DT10.TMP"));
  expectTerminalSettingsKept();
}

// How the chat is ended: ESC at the keyboard, or a signal to the door's pid.
struct Ending {
  const char* name;
  int signal;       // 0: the sysop presses ESC
  const char* told; // what the sysop is told, empty for none
};

void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

class EndToEndEnding : public EndToEnd, public ::testing::WithParamInterface<Ending> {};

TEST_P(EndToEndEnding, TerminalSettingsComeBack) {
  const Ending ending = GetParam();
  startDoor("0");
  ASSERT_TRUE(waitForPicture("door", chatPicture("", "", kLocalCaller))) << shown("door");
  const std::string during = paneTerminalSettings();
  EXPECT_NE(during, trimmed(readFile(dir / "stty.before"))) << "the door left the terminal cooked";

  if (ending.signal == 0) {
    tmux->press("door", "Escape");
  } else {
    ASSERT_EQ(kill(doorPid(), ending.signal), 0);
  }
  EXPECT_EQ(exitStatus(), 0);
  EXPECT_TRUE(tmux->waitForText("door", ending.told)) << shown("door");
  if (ending.signal != 0) {
    // The notice is a line of its own below the chat screen, not text in a pane.
    const std::vector<std::string> rows = tmux->rows("door");
    const auto notice = std::find_if(rows.begin(), rows.end(), [&](const std::string& row) {
      return row.rfind(ending.told, 0) == 0;
    });
    const auto banner = std::find(rows.begin(), rows.end(), kBannerLine);
    ASSERT_NE(notice, rows.end()) << shown("door");
    EXPECT_GT(notice, banner) << shown("door");
  }
  EXPECT_PRED1(e2e::isShortChatMinutes, readFile(bbs / "GM_DT10.TMP"));
  expectTerminalSettingsKept();
}

INSTANTIATE_TEST_SUITE_P(
    Endings, EndToEndEnding,
    ::testing::Values(Ending{"Esc", 0, "DuPlExTaLk. A Gravelmoth Release"},
                      Ending{"Sigterm", SIGTERM, "DuPlExTaLk was stopped by TERM"},
                      Ending{"Sighup", SIGHUP, "DuPlExTaLk was stopped by HUP"},
                      Ending{"Sigint", SIGINT, "DuPlExTaLk was stopped by INT"},
                      Ending{"Sigquit", SIGQUIT, "DuPlExTaLk was stopped by QUIT"},
                      Ending{"Sigusr1", SIGUSR1, "DuPlExTaLk was stopped by USR1"},
                      Ending{"Sigusr2", SIGUSR2, "DuPlExTaLk was stopped by USR2"},
                      Ending{"Sigalrm", SIGALRM, "DuPlExTaLk was stopped by ALRM"},
                      Ending{"Sigvtalrm", SIGVTALRM, "DuPlExTaLk was stopped by VTALRM"},
                      Ending{"Sigprof", SIGPROF, "DuPlExTaLk was stopped by PROF"},
                      Ending{"Sigxcpu", SIGXCPU, "DuPlExTaLk was stopped by XCPU"}),
    [](const ::testing::TestParamInfo<Ending>& info) { return info.param.name; });

// Past the file size limit a write fails as on a full disk, which the door's trap
// reports; the signal for it does not end the chat.
TEST_F(EndToEnd, FileSizeSignalIsIgnored) {
  startDoor("0");
  ASSERT_TRUE(waitForPicture("door", chatPicture("", "", kLocalCaller))) << shown("door");
  ASSERT_EQ(kill(doorPid(), SIGXFSZ), 0);
  tmux->type("door", "still here");
  EXPECT_TRUE(waitForPicture("door", chatPicture("still here", "", kLocalCaller))) << shown("door");
  tmux->press("door", "Escape");
  EXPECT_EQ(exitStatus(), 0);
  EXPECT_TRUE(tmux->waitForText("door", kClosingLine)) << shown("door");
  EXPECT_PRED1(e2e::isShortChatMinutes, readFile(bbs / "GM_DT10.TMP"));
  expectTerminalSettingsKept();
}

TEST_F(EndToEnd, SignalWhileWaitingForTheCallerEndsCleanly) {
  startDoor("--com 1=telnet-listen:127.0.0.1:0 1");
  ASSERT_NE(listeningPort(), 0);
  ASSERT_EQ(kill(doorPid(), SIGTERM), 0);
  EXPECT_EQ(exitStatus(), 0);
  EXPECT_NE(readFile(dir / "door.err").find("stopped while waiting for a caller"),
            std::string::npos);
  expectTerminalSettingsKept();
}

TEST_F(EndToEnd, CallerEscapeSequencesNeverReachTheSysopsTerminal) {
  ASSERT_TRUE(e2e::titleProbeShows(*tmux, kColumns, kRows));

  startDoor("--com 1=tcp-listen:127.0.0.1:0 1");
  RawCaller caller;
  ASSERT_TRUE(caller.connectTo(listeningPort()));
  ASSERT_TRUE(caller.receiveUntil("QuIlLoN DrAkE"));
  ASSERT_TRUE(waitForPicture("door", chatPicture("", ""))) << shown("door");
  const std::string title = tmux->format("door", "#{pane_title}");

  caller.send(e2e::kTerminalQueries);
  ASSERT_TRUE(tmux->waitForText("door", "zz")) << shown("door");
  // Had the terminal answered, its answer would be keys before this one.
  tmux->type("door", "q");
  ASSERT_TRUE(e2e::waitUntil([&] {
    const std::vector<std::string> rows = tmux->rows("door");
    return rows.size() >= 2 && rows[1].rfind(paneRow("q", ""), 0) == 0;
  })) << shown("door");
  EXPECT_EQ(tmux->format("door", "#{pane_title}"), title);
  EXPECT_TRUE(caller.receiveUntil("q"));
  e2e::expectNoTerminalAnswer(caller.received);

  tmux->press("door", "Escape");
  EXPECT_EQ(exitStatus(), 0);
  expectTerminalSettingsKept();
}

TEST_F(EndToEnd, MinusOneEndsSilentlyAndLeavesTheTerminal) {
  startDoor("-1");
  EXPECT_EQ(exitStatus(), 0);
  EXPECT_EQ(readFile(dir / "door.err"), "");
  for (const std::string& row : tmux->rows("door"))
    EXPECT_EQ(row, "");
  EXPECT_EQ(tmux->format("door", "#{cursor_x},#{cursor_y}"), "0,0");
  expectTerminalSettingsKept();
}

// A trap's notice on the sysop's screen is followed by the line that says what to fix,
// which standard error (a file here) gets too.
TEST_F(EndToEnd, TrapNoticeIsFollowedByWhatToFix) {
  startDoor("1"); // channel 1 is on COM1, which has no line
  const std::string advice = "gm_dt10: error 68: no UART or line at COM1";
  EXPECT_TRUE(tmux->waitForText("door", advice)) << shown("door");
  EXPECT_EQ(exitStatus(), 0);
  const std::vector<std::string> rows = tmux->rows("door");
  EXPECT_EQ(rows.at(0), "An error has occurred. Please consult GM_DT10.ERR for more info.");
  EXPECT_EQ(rows.at(1).rfind(advice, 0), 0u) << shown("door");
  EXPECT_EQ(readFile(dir / "door.err").rfind(advice, 0), 0u) << readFile(dir / "door.err");
  EXPECT_NE(readFile(bbs / "GM_DT10.ERR").find(":  68\r\n"), std::string::npos);
  expectTerminalSettingsKept();
}

TEST_F(EndToEnd, SmallTerminalShowsWhatItNeeds) {
  startDoor("0", 60, 20);
  EXPECT_TRUE(tmux->waitForText("door", "Terminal too small: the console needs 80x24"))
      << shown("door");
  // Made big enough, the terminal shows the chat.
  tmux->resize("door", kColumns, kRows);
  EXPECT_TRUE(waitForPicture("door", chatPicture("", "", kLocalCaller))) << shown("door");
  tmux->press("door", "Escape");
  EXPECT_EQ(exitStatus(), 0);
  expectTerminalSettingsKept();
}

TEST_F(EndToEnd, SerialLineCarriesBothWays) {
  int master = -1;
  int slave = -1;
  char name[64];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  termios raw{};
  tcgetattr(slave, &raw);
  cfmakeraw(&raw);
  tcsetattr(slave, TCSANOW, &raw);

  startDoor(std::string("--com 1=serial:") + name + " 1");
  std::string received;
  ASSERT_TRUE(e2e::waitUntil([&] {
    received += linetest::readSome(master, 5);
    return received.find("QuIlLoN DrAkE") != std::string::npos;
  }));
  ASSERT_TRUE(waitForPicture("door", chatPicture("", ""))) << shown("door");

  linetest::writeAll(master, "over the wire");
  EXPECT_TRUE(waitForPicture("door", chatPicture("", "over the wire"))) << shown("door");
  tmux->type("door", "yes");
  EXPECT_TRUE(e2e::waitUntil([&] {
    received += linetest::readSome(master, 5);
    return received.find("\x1b[2;1Hy") != std::string::npos &&
           received.find("\x1b[2;3Hs") != std::string::npos;
  })) << received;

  tmux->press("door", "Escape");
  EXPECT_EQ(exitStatus(), 0);
  close(master);
  close(slave);
  expectTerminalSettingsKept();
}

} // namespace
