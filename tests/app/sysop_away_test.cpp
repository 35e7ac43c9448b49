// The sysop who is not at the node's terminal: the settings, the console's socket and
// its one attached sysop, the status line, the wait and the transcript file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/settings/MachineSettings.h"
#include "app/settings/StartRefused.h"
#include "app/sysop/ChatTranscript.h"
#include "app/sysop/PrintableName.h"
#include "app/sysop/StatusLine.h"
#include "app/sysop/SysopPager.h"
#include "app/sysop/SysopWaitKeyboard.h"
#include "console/attach/AttachProtocol.h"
#include "console/attach/AttachedConsole.h"
#include "console/screen/ConsoleScreen.h"
#include "console/attach/ConsoleSocket.h"
#include "console/screen/TerminalRenderer.h"
#include "linux/wait/MachineWait.h"
#include "support/ConsolePeer.h"
#include "support/ChildProcess.h"
#include "support/Files.h"
#include "support/LinePeer.h"
#include "support/ScratchDir.h"
#include "support/Tmux.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace std::string_literals;
using testfiles::readFile;

// Gives the socket, pager and transcript tests a scratch directory each, made before the test body
// and removed after it. The suites below are aliases of this fixture. The socket tests play both
// ends in one process: a test connects as the sysop's client, lets the door take one look with
// service(), then reads what came back. Time comes from variables the tests move by hand, and
// behaviour that depends on the user, signal state or file size limit runs in a forked child that
// reports through a pipe, a file or its exit code.
class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testfiles::makeScratchDir("sysop");
    // A fatal failure in SetUp keeps the test body from running, so no test builds its paths on an
    // empty dir.
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override { testfiles::removeScratchDir(dir); }
  fs::path dir;
};

// --- settings ---------------------------------------------------------------------

TEST(SysopSettings, ReadFromTheSettingsFile) {
  lnx::MachineSettings settings;
  // The defaults are checked before anything is read: a wait of five minutes and no transcript.
  EXPECT_EQ(settings.sysop.sysopWait, 5min);
  EXPECT_TRUE(settings.sysop.transcriptDirectory.empty());
  lnx::readSettingsText("console unix:/run/gm_dt10/node%n.sock\n"
                        "sysop-wait 2\n"
                        "page-command /usr/local/bin/page me\n"
                        "transcript /var/log/chats\n"
                        "log /var/log/gm_dt10.log\n",
                        "test", settings);
  EXPECT_FALSE(settings.consoleOnTerminal);
  EXPECT_EQ(settings.sysop.consoleSocket, "/run/gm_dt10/node%n.sock");
  EXPECT_EQ(settings.sysop.sysopWait, 2min);
  EXPECT_EQ(settings.sysop.pageCommand, "/usr/local/bin/page me");
  EXPECT_EQ(settings.sysop.transcriptDirectory, "/var/log/chats");
  EXPECT_EQ(settings.sysop.logFile, "/var/log/gm_dt10.log");
  // Read into the same object, so this text changes what the first one set. A bare number is
  // minutes (2 gave 2min) and a trailing s is seconds (90s). Going back to tty also clears the
  // socket path, so the two console settings cannot both hold.
  lnx::readSettingsText("sysop-wait 90s\nconsole tty\n", "test", settings);
  EXPECT_EQ(settings.sysop.sysopWait, 90s);
  EXPECT_TRUE(settings.consoleOnTerminal);
  EXPECT_TRUE(settings.sysop.consoleSocket.empty());
}

TEST(SysopSettings, BadValuesAreRefused) {
  // 5m is refused because s is the one unit taken here besides the bare number of minutes. The
  // last two are words that need a value and have none.
  for (const char* text : {"console unix:", "sysop-wait soon", "sysop-wait -1", "sysop-wait 5m",
                           "transcript", "log"}) {
    lnx::MachineSettings settings;
    EXPECT_THROW(lnx::readSettingsText(std::string(text) + "\n", "test", settings),
                 std::runtime_error)
        << text;
  }
}

TEST(ConsoleSocketPath, PercentNIsTheChannel) {
  EXPECT_EQ(lnx::consoleSocketPath("/run/gm/node%n.sock", 12), "/run/gm/node12.sock");
  // Reading goes left to right: %% gives one %, the n after it is then plain text, and the next %n
  // becomes 3, so the result is %n3. A % at the end with nothing after it stays as it is.
  EXPECT_EQ(lnx::consoleSocketPath("/run/gm/%%n%n", 3), "/run/gm/%n3");
  EXPECT_EQ(lnx::consoleSocketPath("/run/gm/plain%", 3), "/run/gm/plain%");
}

// --- the console's socket ---------------------------------------------------------

using ConsoleSocketTest = TempDir;

TEST_F(ConsoleSocketTest, IsPrivateAndGoneAfterwards) {
  const fs::path path = dir / "run" / "node1.sock";
  {
    // The inner block ends the socket's life before the last check, which looks for what its
    // destructor leaves behind.
    lnx::ConsoleSocket socket(path.string());
    struct stat info {};
    // lstat does not follow a link, so this is the type and mode of the entry at the path itself.
    // The mask 0777 below drops the file type bits from the mode.
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((dir / "run").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u) << "the missing directory is made private";
    // The first socket is still listening here, which is what sets this apart from a leftover
    // socket file, where construction succeeds.
    EXPECT_THROW(lnx::ConsoleSocket again(path.string()), std::runtime_error)
        << "a socket another door serves";
  }
  // symlink_status does not follow links, so even a dangling link left at the path would count as
  // existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
}

TEST_F(ConsoleSocketTest, RefusesOpenDirectoriesAndOtherFiles) {
  fs::create_directory(dir / "open");
  // Set explicitly, as the mode of a newly created directory is narrowed by the umask and might
  // not be open to others.
  fs::permissions(dir / "open", fs::perms::all);
  EXPECT_THROW(lnx::ConsoleSocket((dir / "open" / "node1.sock").string()), std::runtime_error);
  std::ofstream(dir / "file") << "x";
  EXPECT_THROW(lnx::ConsoleSocket((dir / "file").string()), std::runtime_error);
  // Refusing is not enough: a file that is no socket must keep its contents, not be unlinked to
  // make room.
  EXPECT_EQ(readFile(dir / "file"), "x");
  // 200 characters do not fit in sun_path, which holds 108 bytes on Linux, so the path must be
  // refused rather than cut to another name.
  EXPECT_THROW(lnx::ConsoleSocket(std::string(200, 'a')), std::runtime_error);
}

TEST_F(ConsoleSocketTest, ReplacesTheSocketOfADoorThatDied) {
  const fs::path path = dir / "node1.sock";
  // Closing a bound Unix socket does not remove its name from the directory. The file left here is
  // what a killed door leaves: a connect to it is refused, and a plain bind to the same path would
  // fail because the name is taken.
  const int stale = socket(AF_UNIX, SOCK_SEQPACKET, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // One byte less than the field is copied; the zeroed address supplies the terminator.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(stale); // bound, never listened on: nobody answers
  lnx::ConsoleSocket socket(path.string());
  const int client = e2e::connectToConsole(path);
  EXPECT_GE(client, 0);
  close(client);
}

// --- one attached sysop -----------------------------------------------------------

// The door's side, driven as the machine's waits drive it; its keyboard takes every key
// at once unless it is holding some.
struct Door : lnx::KeySink {
  // The clock can be replaced, so a test can pass a timeout without waiting. The 1 is the node
  // number that appears in the texts sent to peers.
  explicit Door(const fs::path& path,
                lnx::AttachedConsole::Now now = lnx::MachineWait::nowMicroseconds)
      : console(path.string(), 1, *this, std::move(now)) {
    console.setFarewell("the chat on node 1 has ended");
  }
  void typed(std::string_view bytes) override { keys += bytes; }
  // While this is true the console must keep keys in its own queue instead of passing them to
  // typed().
  bool holdsKeys() const override { return holding; }
  // One look; it waits up to timeoutMs for something to read unless keys are in hand.
  std::string service(int timeoutMs = 1000) {
    // One look has a fixed order: watch() fills the set, poll() marks what is ready, and ready()
    // acts on that same set. With keys in hand the poll does not wait, since bytes already read
    // from the socket would not make it readable again.
    lnx::PollSet set;
    console.watch(set);
    ::poll(set.data(), set.size(), console.inHand() ? 0 : timeoutMs);
    console.ready(set);
    // Taking the keys empties the store, so each call returns just the keys handed over in its own
    // look.
    return std::exchange(keys, {});
  }
  // Declared before keys, so the console is constructed first and gets *this while keys does not
  // exist yet. Its constructor must not call typed(), and it is destroyed after keys, so its
  // destructor must not either.
  lnx::AttachedConsole console;
  lnx::ConsoleScreen screen;
  std::string keys;
  bool holding = false;
};

// The tests read an empty result as the connection being closed.
std::string receive(int fd) { return e2e::receiveMessage(fd); }

// The whole message must go out in one send. A failed ASSERT here returns from this helper only;
// the calling test goes on, with the failure recorded.
void sendMessage(int fd, const std::string& message) {
  ASSERT_EQ(send(fd, message.data(), message.size(), 0), static_cast<ssize_t>(message.size()));
}

using AttachedConsoleTest = TempDir;

TEST_F(AttachedConsoleTest, OneSysopAtATimeAndTheScreenOnAttach) {
  Door door(dir / "node1.sock");
  // Row 2, column 41. It is written before anyone connects, so finding hello in the first frame
  // shows that attaching draws the whole screen and not just later changes.
  door.screen.write("\x1b[2;41Hhello");
  const int first = e2e::connectToConsole(dir / "node1.sock");
  ASSERT_GE(first, 0);
  // Connecting alone does not attach a sysop; this request, which carries the terminal's rows and
  // columns, does. With 26 rows there is one left below the 25 of the screen for the status line.
  sendMessage(first, lnx::attach::redrawMessage(lnx::TerminalSize{26, 80}));
  door.service();
  EXPECT_TRUE(door.console.attached());
  ASSERT_TRUE(door.console.takeFrameRequest());
  door.console.render(door.screen, " node 1");
  const std::string frame = receive(first);
  ASSERT_FALSE(frame.empty());
  EXPECT_EQ(frame[0], lnx::attach::kScreen);
  EXPECT_NE(frame.find("hello"), std::string::npos);
  EXPECT_NE(frame.find("\x1b[26;1H"), std::string::npos) << "the status line on row 26";

  // The first byte of a message tells its kind and is not a key: three bytes follow it, and those
  // three come out. The escape at the end is passed on at once as a key.
  sendMessage(first, std::string(1, lnx::attach::kKeys) + "hi\x1b");
  EXPECT_EQ(door.service(), "hi\x1b");

  const int second = e2e::connectToConsole(dir / "node1.sock");
  ASSERT_GE(second, 0);
  door.service();
  // The x in front is the kind byte of the message, the rest is the text. The first sysop stays
  // attached.
  EXPECT_EQ(receive(second), "xthe console of node 1 is in use: another sysop is attached");
  close(second);
  door.service(); // its close is seen

  close(first); // the sysop detaches; the next one is drawn everything
  door.service();
  EXPECT_FALSE(door.console.attached());
  const int third = e2e::connectToConsole(dir / "node1.sock");
  sendMessage(third, lnx::attach::redrawMessage(lnx::TerminalSize{25, 80}));
  door.service();
  door.console.render(door.screen, " node 1");
  const std::string redrawn = receive(third);
  // The screen has not changed since the first sysop's frame, so a renderer that still remembered
  // that frame would have nothing to send here.
  EXPECT_NE(redrawn.find("hello"), std::string::npos);
  EXPECT_EQ(redrawn.find("\x1b[26;1H"), std::string::npos) << "no row 26 on 25 rows";

  door.console.finish(door.screen);
  std::string last;
  // Other messages may come before the farewell, so the loop keeps the latest one until the empty
  // result that means closed.
  for (std::string message = receive(third); !message.empty(); message = receive(third))
    last = message;
  EXPECT_EQ(last, "xthe chat on node 1 has ended");
  close(third);
  EXPECT_TRUE(door.console.everAttached());
}

// A sysop's client that floods keys is read a few messages a look, and its keys wait in
// a queue of bounded size while the keyboard still holds keys; the client is held back
// meanwhile, and once the keyboard takes them every key arrives, in order.
TEST_F(AttachedConsoleTest, AFloodingPeerIsReadABoundedAmountAndHeldBack) {
  using Console = lnx::AttachedConsole;
  Door door(dir / "node1.sock");
  const int peer = e2e::connectToConsole(dir / "node1.sock");
  ASSERT_GE(peer, 0);
  sendMessage(peer, lnx::attach::redrawMessage(lnx::TerminalSize{25, 80}));
  door.service();
  ASSERT_TRUE(door.console.attached());

  door.holding = true;
  std::string sent;
  auto flood = [&] {
    for (;;) {
      // The kind byte and kReceiveLimit - 1 keys make a message of exactly the largest size. The
      // letter follows from the bytes sent so far (0 gives a, 27 gives b), so the messages can
      // differ and a change of order can show.
      const std::string message =
          lnx::attach::kKeys +
          std::string(Console::kReceiveLimit - 1, static_cast<char>('a' + sent.size() % 26));
      // With MSG_DONTWAIT a full socket makes send fail instead of blocking the test, which is
      // both ends at once. Only messages that went out are added to sent, so it stays the exact
      // record of what must arrive.
      if (send(peer, message.data(), message.size(), MSG_DONTWAIT) < 0)
        return;
      sent += message.substr(1);
    }
  };
  flood();
  // Without this the queue might never reach its limit and the checks below would prove nothing.
  ASSERT_GT(sent.size(), Console::kKeyQueueLimit) << "the socket holds more than the queue";
  EXPECT_EQ(door.service(), "") << "the keyboard holds keys: none are handed over";
  EXPECT_LE(door.console.queuedKeyBytes(), Console::kMessagesPerLook * Console::kReceiveLimit);
  for (int look = 0; look < 20; ++look) {
    // The growth of one look is measured apart from the total. The sizes are unsigned, so a queue
    // that lost keys would wrap to a huge difference and fail the check too.
    const std::size_t before = door.console.queuedKeyBytes();
    EXPECT_EQ(door.service(), "");
    EXPECT_LE(door.console.queuedKeyBytes() - before,
              Console::kMessagesPerLook * Console::kReceiveLimit);
    EXPECT_LE(door.console.queuedKeyBytes(), Console::kKeyQueueLimit);
  }
  EXPECT_TRUE(door.console.inHand());
  // The socket fills up again behind the full queue, and stays full.
  flood();
  // The look after this must read nothing: one message taken from the full socket would make room,
  // and the next flood() would then raise sent.size() above held.
  const std::size_t held = sent.size();
  EXPECT_EQ(door.service(), "");
  flood();
  EXPECT_EQ(sent.size(), held) << "the socket is not read while the queue is full";

  door.holding = false;
  std::string typed;
  // The bound turns lost keys into a failure instead of an endless loop. Each pass tells the
  // console that the machine's loop went round, then takes one look without waiting.
  for (int pass = 0; pass < 100'000 && typed.size() < sent.size(); ++pass) {
    door.console.loopPassed();
    typed += door.service(0);
  }
  EXPECT_EQ(typed.size(), sent.size());
  // Compared inside EXPECT_TRUE so that a failure does not print both very long strings.
  EXPECT_TRUE(typed == sent) << "every key, in order";
  EXPECT_FALSE(door.console.inHand());
  close(peer);
}

// A peer that connects and never asks for a screen is no sysop: it does not count as
// attached, and it is let go after the timeout, which ends the machine's wait.
TEST_F(AttachedConsoleTest, ASilentPeerIsNoSysopAndIsLetGo) {
  uint64_t now = 1'000'000;
  // The clock is the test's variable, captured by reference, so each change to now is what the
  // console sees at its next look.
  Door door(dir / "node1.sock", [&] { return now; });
  const int silent = e2e::connectToConsole(dir / "node1.sock");
  ASSERT_GE(silent, 0);
  door.service();
  EXPECT_FALSE(door.console.attached());
  EXPECT_FALSE(door.console.everAttached());
  // The constant is in milliseconds and the clock in microseconds. The wake time counts from the
  // look that accepted the peer, as now has not moved since.
  const uint64_t timeout = lnx::AttachedConsole::kGreetingTimeoutMs * 1000;
  EXPECT_EQ(door.console.wakeAtMicroseconds(), std::optional(now + timeout));
  const int second = e2e::connectToConsole(dir / "node1.sock");
  door.service();
  // The silent peer already takes the one place, although it does not count as attached.
  EXPECT_EQ(receive(second), "xthe console of node 1 is in use: another sysop is attached");
  close(second);

  // One microsecond short of the limit the peer stays; at exactly the limit it goes.
  now += timeout - 1;
  door.service(0);
  pollfd ended{silent, POLLIN, 0};
  // Zero means neither data nor a hangup, as poll reports a hangup even when it is not asked for.
  EXPECT_EQ(poll(&ended, 1, 0), 0) << "not yet let go";
  now += 1;
  door.service(0);
  EXPECT_EQ(receive(silent), "xno screen was asked for in time");
  EXPECT_EQ(receive(silent), "") << "closed";
  close(silent);
  EXPECT_EQ(door.console.wakeAtMicroseconds(), std::nullopt);

  // A sysop who asks for the screen is attached, and no timeout is left running.
  const int sysop = e2e::connectToConsole(dir / "node1.sock");
  sendMessage(sysop, lnx::attach::redrawMessage(lnx::TerminalSize{25, 80}));
  door.service();
  EXPECT_TRUE(door.console.attached());
  EXPECT_TRUE(door.console.everAttached());
  EXPECT_EQ(door.console.wakeAtMicroseconds(), std::nullopt);
  // Asking for the screen ended the timeout for good, so a sysop may stay idle far beyond it.
  now += 10 * timeout;
  door.service(0);
  EXPECT_TRUE(door.console.attached());
  close(sysop);
}

// The socket's mode keeps other users out; should it not (a sysop's chmod), the door
// still lets in only its own user's peers.
TEST_F(AttachedConsoleTest, APeerOfAnotherUserIsLetGo) {
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root to connect as another user";
  Door door(dir / "node1.sock");
  // Both modes are opened so that the other user gets past the file system; otherwise connect
  // would fail and the door's own check of the peer would not be reached.
  ASSERT_EQ(chmod((dir / "node1.sock").c_str(), 0666), 0);
  ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  int result[2];
  ASSERT_EQ(pipe(result), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(result[0]);
    // The group goes first: once the user is no longer root, setgid would be refused. The child
    // leaves with _exit so that it does not run the parent's exit handlers, and codes 2 and 3 tell
    // which step failed.
    if (setgid(65534) != 0 || setuid(65534) != 0)
      _exit(2);
    const int fd = e2e::connectToConsole(dir / "node1.sock");
    if (fd < 0)
      _exit(3);
    // A door that let it in would send nothing before a redraw request.
    pollfd ready{fd, POLLIN, 0};
    // Two seconds of silence are reported as let in, which differs from the expected refusal and
    // so fails the test in the parent.
    const std::string message = poll(&ready, 1, 2000) > 0 ? receive(fd) : "let in";
    [[maybe_unused]] ssize_t n = write(result[1], message.data(), message.size());
    _exit(0);
  }
  // With the parent's write end closed, a child that exits without writing closes the pipe, and
  // the wait below ends instead of running to its limit.
  close(result[1]);
  EXPECT_TRUE(e2e::waitUntil([&] {
    // The door must be served in the same loop, as the child gets its answer only while the
    // console takes looks.
    door.service();
    pollfd ready{result[0], POLLIN, 0};
    return poll(&ready, 1, 0) > 0;
  }));
  char buffer[256];
  const ssize_t n = read(result[0], buffer, sizeof buffer);
  close(result[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(std::max<ssize_t>(n, 0))),
            "xthe console of node 1 is not open to you");
  EXPECT_FALSE(door.console.attached());
  EXPECT_FALSE(door.console.everAttached());
}

// --- the status line --------------------------------------------------------------

TEST(StatusLine, SaysWhoIsOnAndHowTheLineIs) {
  // The text is in code page 437, where \xB3 is the vertical bar. The blank after each \xB3 also
  // ends the escape: a C directly behind it would be read as another hex digit.
  lnx::CallInfo call{.known = true,
                     .channel = 2,
                     .callerName = "Carol Caller",
                     .minutesLeft = 42,
                     .localMode = false,
                     .online = true,
                     .portNumber = 1};
  EXPECT_EQ(lnx::statusLineText(call, "telnet"),
            " node 2 \xB3 Carol Caller \xB3 42 min left \xB3 telnet");
  call.online = false;
  EXPECT_EQ(lnx::statusLineText(call, "telnet"),
            " node 2 \xB3 Carol Caller \xB3 42 min left \xB3 telnet \xB3 carrier lost");
  // The call is still not online here, but a local call has no carrier to lose, so the note goes
  // away.
  call.localMode = true;
  EXPECT_EQ(lnx::statusLineText(call, "local").find("carrier lost"), std::string::npos);
  // A default CallInfo is not known, and then there is no line at all rather than one with empty
  // fields.
  EXPECT_EQ(lnx::statusLineText(lnx::CallInfo{}, "telnet"), "");

  lnx::MachineSettings settings;
  lnx::readSettingsText("com 1=telnet-listen:127.0.0.1:23\ncom 2=serial:/dev/ttyS1@9600\n"
                        "com 3=stdio,utf8\n",
                        "test", settings);
  EXPECT_EQ(lnx::lineKindOf(settings, 1, false), "telnet");
  EXPECT_EQ(lnx::lineKindOf(settings, 2, false), "serial");
  EXPECT_EQ(lnx::lineKindOf(settings, 3, false), "stdio");
  // Port 4 has no line in the settings, so its name stands in for the kind. In the last check
  // local wins over the telnet line that port 1 does have.
  EXPECT_EQ(lnx::lineKindOf(settings, 4, false), "COM4");
  EXPECT_EQ(lnx::lineKindOf(settings, 1, true), "local");
}

TEST(StatusLine, DrawnOnRow26OnlyWhenThereIsOne) {
  lnx::ConsoleScreen screen;
  screen.write("\x1b[2;1Hchat");
  struct Row {
    int rows;
    bool drawn;
  };
  for (const Row row : {Row{24, false}, Row{25, false}, Row{26, true}, Row{40, true}}) {
    SCOPED_TRACE(row.rows);
    // The test looks only at the strings the renderer returns, so no real terminal is given.
    lnx::TerminalRenderer renderer(-1);
    renderer.setStatusLine(" node 1 \xB3 Carol");
    const std::string frame = renderer.frame(screen, lnx::TerminalSize{row.rows, 80});
    EXPECT_EQ(frame.find("\x1b[26;1H") != std::string::npos, row.drawn);
    // The \xB3 byte comes out as the UTF-8 bar, so the status line goes through the same
    // conversion a UTF-8 terminal needs.
    EXPECT_EQ(frame.find("node 1 │ Carol") != std::string::npos, row.drawn);
    EXPECT_EQ(renderer.frame(screen, lnx::TerminalSize{row.rows, 80}), "") << "drawn once";
  }
  lnx::TerminalRenderer renderer(-1);
  renderer.setStatusLine("first");
  renderer.frame(screen, lnx::TerminalSize{26, 80});
  // The screen is the same as before, so a new status text alone must be enough to produce a
  // frame.
  renderer.setStatusLine("second");
  EXPECT_NE(renderer.frame(screen, lnx::TerminalSize{26, 80}).find("second"), std::string::npos);
  EXPECT_NE(renderer.finishing(screen).find("\x1b[26;1H\x1b[2K"), std::string::npos)
      << "the shell does not inherit the status line";
}

// --- the wait for a sysop ---------------------------------------------------------

struct NoKeys : pc::Keyboard {
  // Never has a key, so whatever the wait's keyboard returns below was made by that keyboard
  // itself.
  std::string readKey() override { return {}; }
};

TEST(SysopWait, PagesOnceAndEndsTheChatWhenNobodyComes) {
  NoKeys keys;
  bool attached = false;
  int pages = 0;
  lnx::SysopWaitKeyboard::Clock::time_point now{};
  // Attachment, paging and time are callbacks over local variables, so the test steers the wait
  // without a socket, a command or a sleep.
  lnx::SysopWaitKeyboard keyboard(
      keys, [&] { return attached; }, [&] { ++pages; }, 60s, [&] { return now; });
  EXPECT_EQ(keyboard.deadline(), std::nullopt) << "no wait before the chat asks";
  // The first read starts the wait and sends the page; the second finds the wait running and must
  // not page again.
  EXPECT_EQ(keyboard.readKey(), "");
  EXPECT_EQ(keyboard.readKey(), "");
  EXPECT_EQ(pages, 1);
  // The machine's wait ends by then, though nothing else happens.
  EXPECT_EQ(keyboard.deadline(), std::optional(now + 60s));
  now += 59s;
  EXPECT_EQ(keyboard.readKey(), "");
  // Now exactly 60 seconds after the first read: the deadline itself already counts as run out,
  // while 59 did not.
  now += 1s;
  std::string typed;
  // The notice comes out through readKey() as if typed, followed by an escape. The loop also stops
  // on an empty key, so a notice that is never said fails the comparison instead of hanging.
  for (std::string key = keyboard.readKey(); !key.empty() && key != "\x1b";
       key = keyboard.readKey())
    typed += key;
  EXPECT_EQ(typed, lnx::SysopWaitKeyboard::kNobodyAnswers);
  EXPECT_EQ(keyboard.readKey(), "") << "said once";
  EXPECT_EQ(pages, 1);
}

TEST(SysopWait, ASysopWhoAttachedOnceIsNotWaitedFor) {
  NoKeys keys;
  bool attached = true;
  int pages = 0;
  lnx::SysopWaitKeyboard::Clock::time_point now{};
  lnx::SysopWaitKeyboard keyboard(
      keys, [&] { return attached; }, [&] { ++pages; }, 60s, [&] { return now; });
  EXPECT_EQ(keyboard.readKey(), "");
  // Far beyond the 60 seconds, and still no page and no notice, as no wait was started.
  now += 1h;
  EXPECT_EQ(keyboard.readKey(), "");
  EXPECT_EQ(pages, 0);
}

// --- paging and the transcript file -----------------------------------------------

TEST(SysopPager, SaysWhoWaitsAndWhereToAttach) {
  EXPECT_EQ(lnx::SysopPager::pageText({.known = true, .channel = 1, .callerName = "Casey Caller"},
                                      "/run/gm_dt10/node1.sock"),
            "node 1: caller Casey Caller waiting, attach with gm_dt10 attach "
            "/run/gm_dt10/node1.sock");
}

TEST(PrintableName, ControlBytesBecomeQuestionMarksAndTheRestStays) {
  // The s suffix keeps the NUL at the start; as a plain C string the name would be empty. Bytes
  // below 0x20 and 0x7f are replaced, while the blank, 0x7e and everything from 0x80 up stay,
  // since those are printable in code page 437.
  EXPECT_EQ(lnx::printableName("\0\x01\x1f \x7e\x7f\x80\xb3\xff"s), "??? \x7e?\x80\xb3\xff");
  EXPECT_EQ(lnx::printableName(""), "");
}

using SysopPagerTest = TempDir;

// Runs in a forked child, with the signals a door ignores ignored and some blocked: the
// page, its command's end, and what went to standard error in dir/errors.
void pageInAChild(const fs::path& dir, const lnx::CallInfo& call) {
  const pid_t child = fork();
  if (child == 0) {
    // Ignored signals and the blocked mask survive exec, so without a reset by the pager the
    // command would inherit all four settings. They are made in the child to leave the test
    // program's own signals alone.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    sigaddset(&blocked, SIGTERM);
    sigprocmask(SIG_BLOCK, &blocked, nullptr);
    const int errors = open((dir / "errors").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(errors, STDERR_FILENO);
    lnx::SysopSettings settings;
    settings.pageCommand = (dir / "page.sh").string();
    settings.logFile = (dir / "gm_dt10.log").string();
    {
      lnx::SysopPager pager(settings, "/run/node3.sock");
      // The wait after this collects the page command, so its output files are complete before the
      // parent reads them. The block destroys the pager first, because _exit runs no destructors.
      pager.page(call);
      int status = 0;
      wait(&status);
    }
    _exit(0);
  }
  ASSERT_GT(child, 0);
  // No value means the child did not end in time, which fails the test instead of blocking it.
  const std::optional<int> status = e2e::reapWithin(child);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(e2e::exitCodeOf(*status), 0);
}

// A signal set from /proc/PID/status ("SigIgn:\t0000000000001000"): bit n-1 is signal n.
uint64_t signalSet(const std::string& status, const std::string& field) {
  const auto at = status.find(field + ":\t");
  // A missing field gives a set with every bit on, so a check for zero fails rather than passing
  // on absent data. Otherwise the 16 hex digits after the colon and the tab are read.
  return at == std::string::npos
             ? ~uint64_t{0}
             : std::stoull(status.substr(at + field.size() + 2, 16), nullptr, 16);
}

// A caller's name is the caller's to choose: it never becomes an option of the command,
// a cut argument or a terminal's control sequence; and the command does not start with
// the door's ignored or blocked signals.
TEST_F(SysopPagerTest, TheCommandGetsThePrintableNameAfterDoubleDashAndDefaultSignals) {
  // The script writes each argument with a | behind it, which shows where arguments begin and end.
  // Then exec puts grep in the shell's place, so the signal sets are those the command was started
  // with.
  std::ofstream(dir / "page.sh") << "#!/bin/sh\nprintf '%s|' \"$@\" > '" << (dir / "paged").string()
                                 << "'\nexec grep -E '^Sig(Blk|Ign)' /proc/self/status > '"
                                 << (dir / "signals").string() << "'\n";
  fs::permissions(dir / "page.sh", fs::perms::owner_all);
  // The name starts like an option, which the -- before it disarms. It is split after \x1b because
  // the C of Caller would be read as part of the escape, and the s suffix keeps the NUL. NUL,
  // escape and delete become question marks; \x82 is é in code page 437.
  const lnx::CallInfo call{.known = true,
                           .channel = 3,
                           .callerName = "-n Carol\0\x1b"
                                         "Caller\x7f\x82"s};
  pageInAChild(dir, call);
  EXPECT_EQ(readFile(dir / "paged"), "--|3|-n Carol??Caller?é|");
  const std::string signals = readFile(dir / "signals");
  EXPECT_EQ(signalSet(signals, "SigBlk"), 0u) << signals;
  // glibc's posix_spawn keeps its own two signals (32 and 33) ignored.
  constexpr uint64_t kLibcSignals = uint64_t{3} << 31;
  // 3 << 31 sets bits 31 and 32, which by the rule of bit n-1 are signals 32 and 33; the mask
  // takes just those two out.
  EXPECT_EQ(signalSet(signals, "SigIgn") & ~kLibcSignals, 0u) << signals;
  const std::string page = "caller -n Carol??Caller?é waiting, attach with gm_dt10 attach "
                           "/run/node3.sock\n";
  // The log is searched for the text, as its line may hold more in front, while standard error
  // below must match exactly.
  EXPECT_NE(readFile(dir / "gm_dt10.log").find(page), std::string::npos)
      << readFile(dir / "gm_dt10.log");
  EXPECT_EQ(readFile(dir / "errors"), "gm_dt10: node 3: " + page);
}

using ChatTranscriptTest = TempDir;

TEST_F(ChatTranscriptTest, OneUtf8FilePerChatWrittenAsLinesEnd) {
  std::time_t now = 1'800'000'000;
  const lnx::CallInfo call{.known = true, .channel = 3, .callerName = "Jos\x82 Caller"};
  std::string path;
  {
    lnx::ChatTranscript transcript(
        dir.string(), [&] { return call; }, [&] { return now; });
    EXPECT_TRUE(fs::is_empty(dir)) << "nothing before the first line";
    transcript.addLine(lnx::PaneSide::Caller, "caf\x82 \xB3 ok");
    // The path is asked for after the first line, since that line is what creates the file.
    path = transcript.path();
    // The transcript is still open here, so the line must have reached the file and not sit in a
    // buffer.
    EXPECT_NE(readFile(path).find("caf"), std::string::npos) << "written at once";
    now += 5;
    transcript.addLine(lnx::PaneSide::Sysop, "hello");
  }
  char stamp[64];
  std::tm local{};
  const std::time_t start = 1'800'000'000;
  // The expected stamps are worked out in local time, so the test holds in whatever time zone it
  // runs.
  localtime_r(&start, &local);
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
  EXPECT_EQ(fs::path(path).filename(), std::string(stamp) + "_node3.txt");
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  // The date and the blank behind it are 11 characters, which leaves HH:MM:SS.
  const std::string time = std::string(stamp).substr(11);
  local.tm_sec += 5;
  // mktime carries an overflow onward: 58 + 5 gives 63 seconds, which becomes second 3 of the next
  // minute.
  std::mktime(&local);
  char later[16];
  std::strftime(later, sizeof later, "%H:%M:%S", &local);
  EXPECT_EQ(readFile(path), "chat on node 3 with José Caller, " + std::string(stamp) + "\n" + time +
                                " José Caller: café │ ok\n" + later + " sysop: hello\n");
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // The same directory, node and second would give the same file name, and the first chat's file
  // must not be overwritten or added to.
  lnx::ChatTranscript again(
      dir.string(), [&] { return call; }, [&] { return start; });
  again.addLine(lnx::PaneSide::Sysop, "x");
  EXPECT_NE(again.path(), path) << "a second chat in the same second has a file of its own";
}

TEST_F(ChatTranscriptTest, ControlBytesInTheCallersNameAreQuestionMarks) {
  const lnx::CallInfo call{.known = true,
                           .channel = 1,
                           .callerName = "Carol\0\x1b[2J\x7f"
                                         "Caller"s};
  lnx::ChatTranscript transcript(
      dir.string(), [&] { return call; }, [] { return std::time_t{1'800'000'000}; });
  transcript.addLine(lnx::PaneSide::Caller, "hi");
  const std::string text = readFile(transcript.path());
  // NUL, escape and delete are replaced one for one; the [2J that followed the escape is harmless
  // text without it and stays.
  EXPECT_EQ(text.substr(0, text.find(',')), "chat on node 1 with Carol??[2J?Caller");
  // Ten characters on from the line break: the break itself, eight of HH:MM:SS and a blank.
  EXPECT_EQ(text.substr(text.find('\n') + 10), "Carol??[2J?Caller: hi\n");
}

// A full disk, as the file size limit makes one: the line that did not fit is taken back
// whole, the sysop is told once, and no later line is written, though it would fit.
TEST_F(ChatTranscriptTest, ALineThatCannotBeWrittenWholeEndsTheTranscriptAtTheLastWholeLine) {
  // Only the lengths of these two are used; the letters stand for digits of the same number.
  const std::string heading = "chat on node 2 with Carol Caller, YYYY-MM-DD HH:MM:SS\n";
  const std::string firstLine = "HH:MM:SS sysop: hello\n";
  ASSERT_EQ(mkdir((dir / "chats").c_str(), 0700), 0);
  int errors[2]; // a pipe: standard error is under no file size limit
  ASSERT_EQ(pipe(errors), 0);
  const pid_t child = fork();
  if (child == 0) {
    // Unless ignored, this signal would kill the child at the limit; ignored, the write fails with
    // an error the transcript can report.
    std::signal(SIGXFSZ, SIG_IGN);
    // Room for 20 bytes after the first line. The line of 60 x does not fit, but HH:MM:SS sysop:
    // ok with its line break is 19 bytes and would, so its absence shows that writing really
    // stopped.
    const rlimit limit{heading.size() + firstLine.size() + 20,
                       heading.size() + firstLine.size() + 20};
    setrlimit(RLIMIT_FSIZE, &limit);
    dup2(errors[1], STDERR_FILENO);
    {
      const lnx::CallInfo call{.known = true, .channel = 2, .callerName = "Carol Caller"};
      lnx::ChatTranscript transcript((dir / "chats").string(), [&] { return call; },
                                     [] { return std::time_t{1'800'000'000}; });
      transcript.addLine(lnx::PaneSide::Sysop, "hello");
      transcript.addLine(lnx::PaneSide::Caller, std::string(60, 'x'));
      transcript.addLine(lnx::PaneSide::Sysop, "ok");
      transcript.addLine(lnx::PaneSide::Caller, std::string(60, 'y'));
    }
    _exit(0);
  }
  // Closed before reading, so that a child that said nothing gives an end of file instead of a
  // read that never returns. The child has ended by then, so one read gets its text.
  close(errors[1]);
  ASSERT_GT(child, 0);
  const std::optional<int> status = e2e::reapWithin(child);
  ASSERT_TRUE(status.has_value());
  ASSERT_EQ(e2e::exitCodeOf(*status), 0);
  char said[512];
  const ssize_t n = read(errors[0], said, sizeof said);
  close(errors[0]);
  const auto files = std::vector<fs::path>(fs::directory_iterator(dir / "chats"), {});
  ASSERT_EQ(files.size(), 1u);
  // The exact size shows that the bytes of the long line that did fit were cut off again, and that
  // ok was not added.
  EXPECT_EQ(readFile(files[0]).size(), heading.size() + firstLine.size());
  EXPECT_EQ(readFile(files[0]).substr(heading.size() + 8), " sysop: hello\n");
  // An exact match, so a second report for the last line, which would not fit either, would fail
  // here.
  EXPECT_EQ(std::string(said, static_cast<size_t>(std::max<ssize_t>(n, 0))),
            "gm_dt10: the transcript " + files[0].string() +
                " has stopped: a line could not be written (File too large); it ends "
                "at the last whole line\n");
}

// Others who may write in the directory could take the transcript's name or remove the
// file; a sticky directory of the door's user keeps each file its owner's.
TEST_F(ChatTranscriptTest, ADirectoryOthersMayWriteInIsRefused) {
  struct Case {
    mode_t mode;
    bool otherOwner;
    bool refused;
  };
  // Write permission for the group or for others is refused, unless the sticky bit is set. The
  // last case has a private mode but another owner, who could change that mode at will.
  for (const Case c : {Case{0700, false, false}, Case{0755, false, false}, Case{0770, false, true},
                       Case{0707, false, true}, Case{0777, false, true}, Case{01777, false, false},
                       Case{0700, true, true}}) {
    SCOPED_TRACE(testing::Message() << std::oct << c.mode << (c.otherOwner ? " others'" : ""));
    const fs::path chats = dir / "chats";
    fs::remove_all(chats);
    ASSERT_EQ(mkdir(chats.c_str(), 0700), 0);
    // mkdir's mode is narrowed by the umask (with 022, 0777 would become 0755), so the wanted mode
    // is set with chmod.
    ASSERT_EQ(chmod(chats.c_str(), c.mode), 0);
    if (c.otherOwner && (geteuid() != 0 || chown(chats.c_str(), 65534, 65534) != 0))
      continue; // only root can give a directory away
    // No line is added: the refusal must come from the constructor, before a chat begins.
    const auto make = [&] {
      lnx::ChatTranscript transcript(chats.string(), [] { return lnx::CallInfo{}; });
    };
    if (c.refused) {
      EXPECT_THROW(make(), lnx::StartRefused);
    } else {
      EXPECT_NO_THROW(make());
    }
  }
}

TEST(ChatTranscript, ADirectoryThatCannotBeWrittenIsRefused) {
  // The file is made only at the first line, yet an unusable directory is reported at the start,
  // when the sysop can still correct the setting.
  EXPECT_THROW(lnx::ChatTranscript("/nonexistent/chats", [] { return lnx::CallInfo{}; }),
               lnx::StartRefused);
}

} // namespace
