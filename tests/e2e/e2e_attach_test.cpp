// End to end on Linux: a door with no terminal serves its console on a Unix socket, and
// `gm_dt10 attach` in a tmux pane is the sysop; the caller is a real telnet client or a
// raw TCP client on loopback. Screens are read back with capture-pane.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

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
#include "support/RawCaller.h"
#include "support/TerminalQueries.h"
#include "support/Tmux.h"
#include "support/VtScreen.h"

namespace {

namespace fs = std::filesystem;
using e2e::chatPicture;
using e2e::paneRow;
using e2e::RawCaller;
using testfiles::readFile;
using testfiles::trimmed;

constexpr int kColumns = 80;
constexpr int kRows = 25;
const std::string kClosingLine = "DuPlExTaLk. A Gravelmoth Release by QuIlLoN DrAkE.";

// One BBS directory, one tmux server, one door with no terminal per test.
class AttachEndToEnd : public e2e::BbsInTmux {
 protected:
  void SetUp() override {
    if (!e2e::haveProgram("tmux") || !e2e::haveProgram("setsid"))
      GTEST_SKIP() << "tmux or setsid is not installed";
    ASSERT_NO_FATAL_FAILURE(makeBbs("attach", false));
    fs::create_directory(dir / "run");
    fs::permissions(dir / "run", fs::perms::owner_all);
  }

  void TearDown() override {
    stopDoorLeftRunning();
    removeBbs();
  }

  fs::path socketPath() const { return dir / "run" / "node1.sock"; }

  // The door in its own session with no terminal at all: stdin and stdout /dev/null.
  void startDoor(const std::string& arguments) {
    std::ofstream script(dir / "door.sh");
    script << "cd '" << bbs.string() << "' || exit 99\n"
           << "setsid -w "
           << e2e::doorCommand("--console 'unix:" + (dir / "run" / "node%n.sock").string() + "' " +
                               arguments)
           << " < /dev/null > /dev/null 2> ../door.err\n"
           << "echo $? > ../door.status\n";
    script.close();
    ASSERT_TRUE(tmux->start("door", kColumns, kRows, "sh '" + (dir / "door.sh").string() + "'"));
    ASSERT_TRUE(e2e::waitUntil([&] { return doorPid() > 0; }));
  }

  // `gm_dt10 attach` in session `name`, between two readings of its terminal's settings.
  void attach(const std::string& name, int rows = kRows) { attachTo(name, socketPath(), rows); }
  // The same with a socket or a directory of them.
  void attachTo(const std::string& name, const fs::path& target, int rows = kRows) {
    const std::string prefix = (dir / name).string();
    std::ofstream script(prefix + ".sh");
    script << "stty -g > '" << prefix << ".before'\n"
           << "'" << GM_DT10_BINARY << "' attach '" << target.string() << "' 2> '" << prefix
           << ".err'\n"
           << "echo $? > '" << prefix << ".status'\n"
           << "stty -g > '" << prefix << ".after'\n";
    script.close();
    ASSERT_TRUE(tmux->start(name, kColumns, rows, "sh '" + prefix + ".sh'"));
  }

  std::optional<int> attachStatus(const std::string& name) {
    return statusOnceEnded(name, dir / (name + ".status"));
  }

  void expectAttachTerminalKept(const std::string& name) {
    // The client's script reads the settings again only after the client has ended.
    ASSERT_TRUE(tmux->waitForExit(name)) << name;
    const std::string before = trimmed(readFile(dir / (name + ".before")));
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(trimmed(readFile(dir / (name + ".after"))), before) << name;
  }

  void expectMinutesWritten() {
    EXPECT_PRED1(e2e::isShortChatMinutes, readFile(bbs / "GM_DT10.TMP"));
  }

  std::optional<int> doorStatus() { return statusOnceEnded("door", dir / "door.status"); }

  // A raw caller on the door's line, past the chat screen.
  void callIn(RawCaller& caller) {
    ASSERT_TRUE(caller.connectTo(listeningPort()));
    ASSERT_TRUE(caller.receiveUntil("QuIlLoN DrAkE"));
  }
};

TEST_F(AttachEndToEnd, AttachedSysopAndTelnetCallerChatDetachAndComeBack) {
  if (!e2e::haveProgram("telnet"))
    GTEST_SKIP() << "telnet is not installed";
  startDoor("--com 1=telnet-listen:127.0.0.1:0 1");
  const uint16_t port = listeningPort();
  ASSERT_NE(port, 0);
  ASSERT_TRUE(tmux->start("caller", kColumns, kRows, e2e::cp437TelnetCommand(port)));
  // The caller is answered with the chat screen before any sysop has attached.
  ASSERT_TRUE(waitForPicture("caller", chatPicture("", ""))) << shown("caller");
  EXPECT_TRUE(e2e::waitUntil([&] {
    return readFile(dir / "door.err")
               .find("caller Carol Caller waiting, attach with gm_dt10 "
                     "attach " +
                     socketPath().string()) != std::string::npos;
  })) << readFile(dir / "door.err");

  attach("sysop");
  ASSERT_TRUE(waitForPicture("sysop", chatPicture("", ""))) << shown("sysop");
  tmux->type("sysop", "hello from quinn");
  tmux->type("caller", "hi from carol");
  std::vector<std::string> picture = chatPicture("hello from quinn", "hi from carol");
  EXPECT_TRUE(waitForPicture("sysop", picture)) << shown("sysop");
  EXPECT_TRUE(waitForPicture("caller", picture)) << shown("caller");

  // Detached, the chat goes on; attached again, the whole screen is drawn at once.
  tmux->press("sysop", "C-]");
  EXPECT_EQ(attachStatus("sysop"), 0);
  EXPECT_NE(readFile(dir / "sysop.err").find("detached"), std::string::npos);
  expectAttachTerminalKept("sysop");
  tmux->type("caller", " more");
  picture = chatPicture("hello from quinn", "hi from carol more");
  EXPECT_TRUE(waitForPicture("caller", picture)) << shown("caller");
  attach("again");
  EXPECT_TRUE(waitForPicture("again", picture)) << shown("again");

  tmux->press("again", "Escape");
  EXPECT_EQ(doorStatus(), 0);
  EXPECT_EQ(attachStatus("again"), 0);
  EXPECT_TRUE(tmux->waitForText("again", kClosingLine)) << shown("again");
  EXPECT_NE(readFile(dir / "again.err").find("the chat on node 1 has ended"), std::string::npos);
  EXPECT_TRUE(tmux->waitForText("caller", kClosingLine.substr(1))) << shown("caller");
  EXPECT_TRUE(tmux->waitForText("caller", "Connection closed by foreign host.")) << shown("caller");
  expectMinutesWritten();
  expectAttachTerminalKept("again");
  EXPECT_FALSE(fs::exists(fs::symlink_status(socketPath()))) << "the socket is removed";
}

// A client stopped for the terminal gives it back; continued, it takes the terminal
// again and asks for the whole screen, which the shell wrote over meanwhile.
TEST_F(AttachEndToEnd, AStoppedClientTakesItsTerminalAgainAndIsRedrawn) {
  startDoor("--com 1=tcp-listen:127.0.0.1:0 1");
  RawCaller caller;
  ASSERT_NO_FATAL_FAILURE(callIn(caller));
  attach("sysop");
  ASSERT_TRUE(waitForPicture("sysop", chatPicture("", ""))) << shown("sysop");
  const std::string tty = tmux->format("sysop", "#{pane_tty}");
  const std::string raw = trimmed(e2e::runProgram({"stty", "-g", "-F", tty}).output);
  const std::string cooked = trimmed(readFile(dir / "sysop.before"));
  const std::vector<pid_t> client = e2e::descendantsNamed(tmux->panePid("sysop"), "gm_dt10");
  ASSERT_EQ(client.size(), 1u);

  ASSERT_EQ(kill(client[0], SIGTSTP), 0);
  ASSERT_TRUE(e2e::waitUntil([&] { return e2e::processStopped(client[0]); }));
  EXPECT_EQ(trimmed(e2e::runProgram({"stty", "-g", "-F", tty}).output), cooked);
  const int shell = open(tty.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(shell, 0);
  const std::string told = "\x1b[H\x1b[2J[1]+  Stopped    gm_dt10 attach\r\n$ ";
  EXPECT_EQ(write(shell, told.data(), told.size()), static_cast<ssize_t>(told.size()));
  close(shell);
  ASSERT_TRUE(tmux->waitForText("sysop", "Stopped")) << shown("sysop");

  ASSERT_EQ(kill(client[0], SIGCONT), 0);
  ASSERT_TRUE(e2e::waitUntil([&] {
    return trimmed(e2e::runProgram({"stty", "-g", "-F", tty}).output) == raw;
  }));
  EXPECT_TRUE(waitForPicture("sysop", chatPicture("", ""))) << shown("sysop");
  tmux->press("sysop", "Escape");
  EXPECT_EQ(doorStatus(), 0);
  EXPECT_EQ(attachStatus("sysop"), 0);
  expectAttachTerminalKept("sysop");
}

TEST_F(AttachEndToEnd, SocketIsPrivateAndASecondSysopIsToldItIsInUse) {
  startDoor("--com 1=tcp-listen:127.0.0.1:0 1");
  const uint16_t port = listeningPort();
  // The console is served before the caller is answered: a sysop may attach first, and
  // is not paged then.
  struct stat info {};
  ASSERT_EQ(lstat(socketPath().c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  attach("sysop");
  // The client connects before it takes its terminal into raw mode.
  ASSERT_TRUE(e2e::waitUntil([&] {
    const std::string before = trimmed(readFile(dir / "sysop.before"));
    const std::string now =
        trimmed(e2e::runProgram({"stty", "-g", "-F", tmux->format("sysop", "#{pane_tty}")}).output);
    return !before.empty() && !now.empty() && now != before;
  }));
  RawCaller caller;
  ASSERT_TRUE(caller.connectTo(port));
  ASSERT_TRUE(caller.receiveUntil("QuIlLoN DrAkE"));
  ASSERT_TRUE(waitForPicture("sysop", chatPicture("", ""))) << shown("sysop");
  EXPECT_EQ(readFile(dir / "door.err").find("waiting, attach with"), std::string::npos)
      << readFile(dir / "door.err");
  attach("second");
  EXPECT_EQ(attachStatus("second"), 1);
  EXPECT_NE(readFile(dir / "second.err").find("the console of node 1 is in use"), std::string::npos)
      << readFile(dir / "second.err");
  expectAttachTerminalKept("second");
  // The first sysop still types.
  tmux->type("sysop", "still here");
  EXPECT_TRUE(waitForPicture("sysop", chatPicture("still here", ""))) << shown("sysop");
  EXPECT_TRUE(caller.receiveUntil("e"));

  // A client stopped by a signal gives its terminal back; the chat goes on.
  const std::vector<pid_t> client = e2e::descendantsNamed(tmux->panePid("sysop"), "gm_dt10");
  ASSERT_EQ(client.size(), 1u);
  ASSERT_EQ(kill(client[0], SIGTERM), 0);
  EXPECT_EQ(attachStatus("sysop"), 0);
  expectAttachTerminalKept("sysop");
  attach("back");
  EXPECT_TRUE(waitForPicture("back", chatPicture("still here", ""))) << shown("back");
  tmux->press("back", "Escape");
  EXPECT_EQ(doorStatus(), 0);
  EXPECT_EQ(attachStatus("back"), 0);
}

// The list of a directory is drawn again when a door tells a change, with no key pressed;
// a number not listed is said so, a listed one attaches, and detaching comes back to it.
TEST_F(AttachEndToEnd, ADirectorysListIsLiveAndItsNumberAttaches) {
  startDoor("--com 1=tcp-listen:127.0.0.1:0 --sysop-wait 0 1");
  const uint16_t port = listeningPort();
  attachTo("list", dir / "run");
  ASSERT_TRUE(tmux->waitForText("list", "node to attach to")) << shown("list");
  RawCaller caller;
  ASSERT_TRUE(caller.connectTo(port));
  ASSERT_TRUE(caller.receiveUntil("QuIlLoN DrAkE"));
  ASSERT_TRUE(tmux->waitForText("list", "node 1  Carol Caller  waiting for the sysop"))
      << shown("list");
  tmux->type("list", "7");
  tmux->press("list", "Enter");
  ASSERT_TRUE(tmux->waitForText("list", "no node 7 here")) << shown("list");
  tmux->type("list", "1");
  tmux->press("list", "Enter");
  ASSERT_TRUE(waitForPicture("list", chatPicture("", ""))) << shown("list");
  tmux->type("list", "from the list");
  EXPECT_TRUE(waitForPicture("list", chatPicture("from the list", ""))) << shown("list");
  tmux->press("list", "C-]");
  ASSERT_TRUE(tmux->waitForText("list", "detached; the chat goes on")) << shown("list");
  EXPECT_TRUE(tmux->waitForText("list", "node 1  Carol Caller  in chat")) << shown("list");
  tmux->type("list", "q");
  EXPECT_EQ(attachStatus("list"), 0);
  expectAttachTerminalKept("list");
}

TEST_F(AttachEndToEnd, NobodyAttachesSoTheCallerIsToldAndTheChatEnds) {
  const fs::path page = dir / "page.sh";
  // Read as a program reads its operands: after "--".
  std::ofstream(page) << "#!/bin/sh\n[ \"$1\" = -- ] && shift\nprintf '%s|%s\\n' \"$1\" \"$2\" > '"
                      << (dir / "paged").string() << "'\n";
  fs::permissions(page, fs::perms::owner_all);
  startDoor("--com 1=tcp-listen:127.0.0.1:0 --sysop-wait 1s --page-command '" + page.string() +
            "' 1");
  RawCaller caller;
  callIn(caller);
  EXPECT_TRUE(caller.receiveToEnd());
  EXPECT_EQ(doorStatus(), 0);
  // The caller reads it in the sysop's pane, before the closing line.
  const std::size_t closing = caller.received.find(kClosingLine);
  ASSERT_NE(closing, std::string::npos) << caller.received;
  scenario::VtScreen screen;
  screen.feed(caller.received.substr(0, closing));
  EXPECT_EQ(screen.text(2, 1, 39) + " " + screen.text(3, 1, 39),
            "Sorry, the sysop is not at the keyboard. Please call again later.");
  EXPECT_NE(caller.received.find(kClosingLine), std::string::npos);
  expectMinutesWritten();
  const std::string pageLine =
      "node 1: caller Carol Caller waiting, attach with gm_dt10 attach " + socketPath().string();
  EXPECT_NE(readFile(dir / "door.err").find(pageLine), std::string::npos);
  EXPECT_NE(readFile(bbs / "gm_dt10.log").find(pageLine), std::string::npos);
  EXPECT_TRUE(e2e::waitUntil([&] { return readFile(dir / "paged") == "1|Carol Caller\n"; }))
      << readFile(dir / "paged");
}

TEST_F(AttachEndToEnd, StatusLineOnRow26OfTheSysopsTerminalOnly) {
  startDoor("--com 1=tcp-listen:127.0.0.1:0 1");
  RawCaller caller;
  callIn(caller);
  attach("short", 25);
  ASSERT_TRUE(waitForPicture("short", chatPicture("", ""))) << shown("short");
  EXPECT_EQ(shown("short").find("min left"), std::string::npos) << shown("short");
  tmux->press("short", "C-]");
  EXPECT_EQ(attachStatus("short"), 0);

  attach("tall", 26);
  // 55 minutes left, or 54 once the chat has crossed the turn of a minute.
  const std::string status = " node 1 │ Carol Caller │ 5[45] min left │ tcp";
  const auto statusRowShows = [&](const std::string& pattern) {
    return e2e::waitUntil([&] {
      const std::vector<std::string> rows = tmux->rows("tall");
      return rows.size() >= 26 && std::regex_match(rows[25], std::regex(pattern));
    });
  };
  ASSERT_TRUE(statusRowShows(status)) << shown("tall");
  EXPECT_TRUE(caller.receiveUntil("QuIlLoN DrAkE"));
  EXPECT_EQ(caller.received.find("min left"), std::string::npos);
  // A window made smaller loses the status line, made taller again shows it again.
  tmux->resize("tall", kColumns, 25);
  EXPECT_TRUE(waitForPicture("tall", chatPicture("", ""))) << shown("tall");
  EXPECT_TRUE(e2e::waitUntil([&] { return shown("tall").find("min left") == std::string::npos; }))
      << shown("tall");
  tmux->resize("tall", kColumns, 26);
  ASSERT_TRUE(statusRowShows(status)) << shown("tall");
  // Hung up: the door sees it at its next write, the sysop's key (whose echo the lost
  // carrier silences). The attached sysop ends the chat; had none been attached, the
  // door would have ended it, as a door with no terminal does.
  caller.hangUp();
  tmux->type("tall", "x");
  EXPECT_TRUE(statusRowShows(status + " │ carrier lost")) << shown("tall");
  EXPECT_TRUE(waitForPicture("tall", chatPicture("", ""))) << shown("tall");
  tmux->press("tall", "C-]");
  EXPECT_EQ(attachStatus("tall"), 0);
  EXPECT_EQ(doorStatus(), 0) << "no sysop attached and no caller left";
  expectMinutesWritten();
}

TEST_F(AttachEndToEnd, StatusLineOnRow26OfTheDoorsOwnTerminal) {
  std::ofstream script(dir / "tty.sh");
  script << "cd '" << bbs.string() << "' || exit 99\n" << e2e::doorCommand("0") << "\n";
  script.close();
  ASSERT_TRUE(tmux->start("door", kColumns, 26, "sh '" + (dir / "tty.sh").string() + "'"));
  const std::regex status(" node 0 │ Quinn Sysop │ -?[0-9]+ min left │ local");
  EXPECT_TRUE(e2e::waitUntil([&] {
    const std::vector<std::string> rows = tmux->rows("door");
    return rows.size() >= 26 && std::regex_match(rows[25], status);
  })) << shown("door");
  tmux->resize("door", kColumns, kRows);
  EXPECT_TRUE(e2e::waitUntil([&] { return shown("door").find("min left") == std::string::npos; }))
      << shown("door");
  EXPECT_TRUE(waitForPicture("door", chatPicture("", "", "Quinn Sysop"))) << shown("door");
  tmux->press("door", "Escape");
  EXPECT_TRUE(tmux->waitForExit("door"));
}

TEST_F(AttachEndToEnd, CallerEscapeSequencesNeverReachTheAttachedSysopsTerminal) {
  ASSERT_TRUE(e2e::titleProbeShows(*tmux, kColumns, kRows));
  startDoor("--com 1=tcp-listen:127.0.0.1:0 1");
  RawCaller caller;
  callIn(caller);
  attach("sysop");
  ASSERT_TRUE(waitForPicture("sysop", chatPicture("", ""))) << shown("sysop");
  ASSERT_NO_FATAL_FAILURE(e2e::expectQueriesNeverReachTheTerminal(*tmux, "sysop", caller));
  tmux->press("sysop", "Escape");
  EXPECT_EQ(doorStatus(), 0);
  expectAttachTerminalKept("sysop");
}

// The transcript's time stamps, made comparable.
std::string withoutTimes(const std::string& text) {
  const std::regex date("[0-9]{4}-[0-9]{2}-[0-9]{2} ");
  const std::regex time("[0-9]{2}:[0-9]{2}:[0-9]{2}");
  return std::regex_replace(std::regex_replace(text, date, "DATE "), time, "TIME");
}

TEST_F(AttachEndToEnd, TranscriptKeepsEveryFinishedLineThroughASigterm) {
  fs::create_directory(dir / "chats");
  fs::permissions(dir / "chats",
                  fs::perms::owner_all); // whatever the umask: the door refuses a shared one
  startDoor("--com 1=tcp-listen:127.0.0.1:0 --transcript '" + (dir / "chats").string() + "' 1");
  RawCaller caller;
  callIn(caller);
  attach("sysop");
  ASSERT_TRUE(waitForPicture("sysop", chatPicture("", ""))) << shown("sysop");

  // Each line is waited for on the sysop's screen, so the order is known.
  tmux->type("sysop", "hello carol");
  tmux->press("sysop", "Enter");
  ASSERT_TRUE(tmux->waitForRow("sysop", 2, paneRow("hello carol", ""))) << shown("sysop");
  caller.send("hi sysop, caf\x82 time\r");
  ASSERT_TRUE(tmux->waitForRow("sysop", 2, paneRow("hello carol", "hi sysop, café time")))
      << shown("sysop");
  tmux->type("sysop", "the quick brown fox jumps over the lazy dog");
  ASSERT_TRUE(tmux->waitForRow("sysop", 4, paneRow("lazy dog", ""))) << shown("sysop");
  caller.send("typing");
  ASSERT_TRUE(tmux->waitForRow("sysop", 3, paneRow("the quick brown fox jumps over the", "typing")))
      << shown("sysop");

  ASSERT_EQ(kill(doorPid(), SIGTERM), 0);
  EXPECT_EQ(doorStatus(), 0);
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir / "chats"))
    files.push_back(entry.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(std::regex_match(files[0].filename().string(),
                               std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}"
                                          "_node1\\.txt")))
      << files[0];
  struct stat info {};
  ASSERT_EQ(stat(files[0].c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // The lines still being typed when the signal came are kept too: the door ends the
  // chat through its ESC.
  EXPECT_EQ(withoutTimes(readFile(files[0])), "chat on node 1 with Carol Caller, DATE TIME\n"
                                              "TIME sysop: hello carol\n"
                                              "TIME Carol Caller: hi sysop, café time\n"
                                              "TIME sysop: the quick brown fox jumps over the\n"
                                              "TIME sysop: lazy dog\n"
                                              "TIME Carol Caller: typing\n");
}

} // namespace
