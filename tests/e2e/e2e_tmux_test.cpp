// End to end on Linux: the real door in a tmux pane as the sysop sees it, a real caller
// (inetutils telnet on a CP437 terminal, a raw TCP client, or the far side of a pty), both screens
// read back with capture-pane and compared with the pictures they should show.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "support/BbsInTmux.h"
#include "support/ChatPicture.h"
#include "support/DoorShell.h"
#include "support/Files.h"
#include "support/LinePeer.h"
#include "support/RawCaller.h"
#include "support/TerminalQueries.h"
#include "support/Tmux.h"

namespace {

namespace fs = std::filesystem;
using e2e::chatPicture;
using e2e::kBannerLine;
using e2e::paneRow;
using e2e::RawCaller;
using testfiles::readFile;
using testfiles::trimmed;

constexpr int kColumns = 80;
constexpr int kRows = 25;

const std::string kLocalCaller = "Quinn Sysop"; // on channel 0 the sysop is the caller
const std::string kClosingLine = "DuPlExTaLk. A Gravelmoth Release by QuIlLoN DrAkE.";

// One BBS directory, one tmux server and one door run per test.
class EndToEnd : public e2e::BbsInTmux {
 protected:
  void SetUp() override {
    if (!e2e::haveProgram("tmux"))
      GTEST_SKIP() << "tmux is not installed";
    ASSERT_NO_FATAL_FAILURE(makeBbs("e2e", false));
  }

  void TearDown() override {
    stopDoorLeftRunning();
    removeBbs();
  }

  // Runs the door in the BBS directory in session "door", between two readings of the
  // terminal's settings; its pid, standard error and exit status land in files.
  void startDoor(const std::string& arguments, int columns = kColumns, int rows = kRows) {
    std::ofstream script(dir / "run.sh");
    script << "cd '" << bbs.string() << "' || exit 99\n"
           << "stty -g > ../stty.before\n"
           << e2e::doorCommand(arguments) << " 2> ../door.err\n"
           << "echo $? > ../door.status\n"
           << "stty -g > ../stty.after\n";
    script.close();
    ASSERT_TRUE(tmux->start("door", columns, rows, "sh '" + (dir / "run.sh").string() + "'"));
    ASSERT_TRUE(e2e::waitUntil([&] { return doorPid() > 0; }));
  }

  // The door's exit status once the wrapper has read the terminal's settings again.
  std::optional<int> exitStatus() { return statusOnceEnded("door", dir / "door.status"); }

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

  // A caller with inetutils telnet in session "caller", its CP437 shown by cp437term.
  void startTelnetCaller(uint16_t port) {
    ASSERT_NE(port, 0);
    ASSERT_TRUE(tmux->start("caller", kColumns, kRows, e2e::cp437TelnetCommand(port)));
  }
};

bool haveTelnet() { return e2e::haveProgram("telnet"); }

TEST(EndToEndCommandLine, HelpPrintsUsage) {
  const e2e::ProgramResult help = e2e::runProgram({GM_DT10_BINARY, "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("usage: gm_dt10"), std::string::npos) << help.output;
  EXPECT_NE(help.output.find("--com N=LINE"), std::string::npos) << help.output;
  // The version a Debian version can be made of, and the same one heading --help.
  const e2e::ProgramResult version = e2e::runProgram({GM_DT10_BINARY, "--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(std::regex_match(version.output, std::regex("gm_dt10 [0-9][0-9A-Za-z.+~]*\n")))
      << version.output;
  EXPECT_EQ(help.output.rfind(version.output, 0), 0u) << help.output;
}

TEST_F(EndToEnd, SysopAndTelnetCallerSeeTheSameChat) {
  if (!haveTelnet())
    GTEST_SKIP() << "telnet is not installed";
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
  // No CP437 terminal: the door asks the caller's (UTF-8) terminal and sends it UTF-8.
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
  if (!haveTelnet())
    GTEST_SKIP() << "telnet is not installed";
  startDoor("--com 1=telnet-listen:127.0.0.1:0 1");
  startTelnetCaller(listeningPort());
  ASSERT_TRUE(waitForPicture("door", chatPicture("", ""))) << shown("door");
  tmux->type("door", "before");
  ASSERT_TRUE(waitForPicture("caller", chatPicture("before", ""))) << shown("caller");

  // The caller's client dies: the kernel closes its connection, and cp437term ends after it.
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

// How the door is stopped: by a signal it cannot catch, or by the terminal stop signal,
// for which it gives the terminal back first.
struct Stop {
  const char* name;
  int signal;
  bool givesTerminalBack;
};

void PrintTo(const Stop& stop, std::ostream* out) { *out << stop.name; }

class EndToEndStop : public EndToEnd, public ::testing::WithParamInterface<Stop> {};

TEST_P(EndToEndStop, ContinuedDoorTakesTheTerminalAgainAndRedraws) {
  const Stop stop = GetParam();
  startDoor("0");
  ASSERT_TRUE(waitForPicture("door", chatPicture("", "", kLocalCaller))) << shown("door");
  const std::string raw = paneTerminalSettings();
  const std::string cooked = trimmed(readFile(dir / "stty.before"));
  ASSERT_NE(raw, cooked);

  ASSERT_EQ(kill(doorPid(), stop.signal), 0);
  ASSERT_TRUE(e2e::waitUntil([&] { return e2e::processStopped(doorPid()); }));
  if (stop.givesTerminalBack) {
    EXPECT_EQ(paneTerminalSettings(), cooked);
  }
  // What a job-control shell does meanwhile: takes the terminal back and writes on it.
  const std::string tty = tmux->format("door", "#{pane_tty}");
  ASSERT_EQ(e2e::runProgram({"stty", "-F", tty, cooked}).status, 0);
  const int shell = open(tty.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(shell, 0);
  const std::string told = "\x1b[H\x1b[2J[1]+  Stopped    gm_dt10 0\r\n$ ";
  EXPECT_EQ(write(shell, told.data(), told.size()), static_cast<ssize_t>(told.size()));
  close(shell);
  ASSERT_TRUE(tmux->waitForText("door", "Stopped")) << shown("door");

  ASSERT_EQ(kill(doorPid(), SIGCONT), 0);
  ASSERT_TRUE(e2e::waitUntil([&] { return paneTerminalSettings() == raw; }));
  EXPECT_TRUE(waitForPicture("door", chatPicture("", "", kLocalCaller))) << shown("door");
  tmux->type("door", "back");
  EXPECT_TRUE(waitForPicture("door", chatPicture("back", "", kLocalCaller))) << shown("door");
  tmux->press("door", "Escape");
  EXPECT_EQ(exitStatus(), 0);
  expectTerminalSettingsKept();
}

INSTANTIATE_TEST_SUITE_P(Stops, EndToEndStop,
                         ::testing::Values(Stop{"Sigstop", SIGSTOP, false},
                                           Stop{"Sigtstp", SIGTSTP, true}),
                         [](const ::testing::TestParamInfo<Stop>& info) {
                           return info.param.name;
                         });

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
  ASSERT_NO_FATAL_FAILURE(e2e::expectQueriesNeverReachTheTerminal(*tmux, "door", caller));

  tmux->press("door", "Escape");
  EXPECT_EQ(exitStatus(), 0);
  expectTerminalSettingsKept();
}

// The door ends at once, as under DOS; the one line that says so is the Linux program's.
TEST_F(EndToEnd, MinusOneEndsAtOnceSayingSoAndLeavesTheTerminal) {
  startDoor("-1");
  EXPECT_EQ(exitStatus(), 0);
  const std::string said = "gm_dt10: channel -1 is out of range, so the door ended at once";
  const std::string errors = readFile(dir / "door.err");
  EXPECT_EQ(errors.rfind(said, 0), 0u) << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  EXPECT_EQ(tmux->rows("door").at(0).rfind(said, 0), 0u) << shown("door");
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
