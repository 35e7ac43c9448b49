// The node's status for the sysop's desk: its wire form, and the watchers of a console,
// who hold no place a sysop needs and are told every change.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>

#include "console/attach/AttachProtocol.h"
#include "console/attach/AttachedConsole.h"
#include "console/attach/NodeStatus.h"
#include "support/ConsolePeer.h"
#include "support/ScratchDir.h"

namespace {

namespace fs = std::filesystem;
using lnx::attach::NodeState;
using lnx::attach::NodeStatus;

// The fields go one to a line. Reading allows a field too many or a missing seventh, so doors and
// desks of different ages understand each other. It refuses an empty body, five fields, an unknown
// state word, a node that is no number, and a flag other than 0 or 1.
TEST(NodeStatusWire, RoundTripsAndRefusesWhatIsNoStatus) {
  NodeStatus status{3, "Carol Caller", NodeState::Waiting, 42, 1'700'000'000, true, "telnet"};
  const std::string body = lnx::attach::encodeNodeStatus(status);
  EXPECT_EQ(body, "3\nCarol Caller\nwaiting\n42\n1700000000\n1\ntelnet");
  EXPECT_EQ(lnx::attach::decodeNodeStatus(body), status);
  EXPECT_EQ(lnx::attach::decodeNodeStatus(body + "\na later field"), status);
  // A door that sends no kind of line yet.
  NodeStatus older = status;
  older.lineKind.clear();
  EXPECT_EQ(lnx::attach::decodeNodeStatus("3\nCarol Caller\nwaiting\n42\n1700000000\n1"), older);
  // A newline in the name would push every later field down one; it and the escape character both
  // become '?'.
  status.callerName = "A\nB\x1b";
  EXPECT_EQ(lnx::attach::decodeNodeStatus(lnx::attach::encodeNodeStatus(status))->callerName,
            "A?B?")
      << "a name never holds the separator";
  for (const char* bad : {"", "3\nX\nwaiting\n42\n1700000000", "3\nX\nnapping\n4\n1\n0",
                          "x\nX\nchat\n4\n1\n0", "3\nX\nchat\n4\n1\n2"})
    EXPECT_FALSE(lnx::attach::decodeNodeStatus(bad)) << bad;
}

// The fixture is itself the console's key sink and holds the status the console reports. A test
// changes that member and runs service to have the change sent.
class Watchers : public ::testing::Test, public lnx::KeySink {
 protected:
  void SetUp() override {
    dir = testfiles::makeScratchDir("watchers");
    ASSERT_FALSE(dir.empty());
    console.emplace((dir / "node1.sock").string(), 1, *this);
    console->setStatusSource([this] { return status; });
  }
  void TearDown() override {
    // The console goes first, while the directory that holds its socket still exists.
    console.reset();
    testfiles::removeScratchDir(dir);
  }
  void typed(std::string_view) override {}
  bool holdsKeys() const override { return false; }
  // One round of the door's wait. Tests pass 0 when they expect no input and only want a changed
  // status sent.
  void service(int timeoutMs = 200) {
    lnx::PollSet set;
    console->watch(set);
    ::poll(set.data(), set.size(), timeoutMs);
    console->ready(set);
  }
  // The first message decides what the connection is: a redraw request, which carries a size,
  // makes it a sysop, while a lone kWatch byte makes it a watcher.
  int connect(char first) {
    const int fd = e2e::connectToConsole(dir / "node1.sock");
    const std::string message = first == lnx::attach::kRedraw
                                    ? lnx::attach::redrawMessage(lnx::TerminalSize{25, 80})
                                    : std::string(1, first);
    EXPECT_EQ(send(fd, message.data(), message.size(), 0), static_cast<ssize_t>(message.size()));
    return fd;
  }
  // Passes over messages of other kinds. The result is empty when two seconds bring no message,
  // and also when a status cannot be decoded.
  std::optional<NodeStatus> nextStatus(int fd) {
    for (std::string message = e2e::receiveMessage(fd, e2e::Millis(2000)); !message.empty();
         message = e2e::receiveMessage(fd, e2e::Millis(2000))) {
      if (message[0] == lnx::attach::kStatus)
        return lnx::attach::decodeNodeStatus(message.substr(1));
    }
    return std::nullopt;
  }

  fs::path dir;
  NodeStatus status{1, "Carol", NodeState::Online, 20, 1000, false, "telnet"};
  std::optional<lnx::AttachedConsole> console;
};

TEST_F(Watchers, AreToldOnConnectAndAtEveryChangeAndHoldNoPlace) {
  const int watcher = connect(lnx::attach::kWatch);
  service();
  EXPECT_FALSE(console->attached()) << "a watcher is no sysop";
  EXPECT_EQ(console->watcherCount(), 1u);
  EXPECT_EQ(nextStatus(watcher), status);

  const int sysop = connect(lnx::attach::kRedraw);
  service();
  EXPECT_TRUE(console->attached()) << "the watcher held no place";
  std::optional<NodeStatus> told = nextStatus(watcher);
  ASSERT_TRUE(told);
  // The fixture's own status still has this flag false, so the console fills it in from what is
  // attached.
  EXPECT_TRUE(told->sysopAttached);

  status.state = NodeState::Waiting;
  status.since = 2000;
  service(0);
  told = nextStatus(watcher);
  ASSERT_TRUE(told);
  EXPECT_EQ(told->state, NodeState::Waiting);
  EXPECT_EQ(told->since, 2000);
  // A round with nothing changed must send nothing, or the desk would get the same status at every
  // wait.
  service(0);
  pollfd quiet{watcher, POLLIN, 0};
  EXPECT_EQ(poll(&quiet, 1, 0), 0) << "nothing when nothing changed";

  // One refused as the console is in use may still watch.
  const int late = connect(lnx::attach::kWatch);
  service();
  service(0);
  EXPECT_EQ(console->watcherCount(), 2u);
  told = nextStatus(late);
  ASSERT_TRUE(told);
  EXPECT_EQ(told->state, NodeState::Waiting);

  close(watcher);
  service();
  EXPECT_EQ(console->watcherCount(), 1u) << "a watcher's close ends it";
  close(late);
  close(sysop);
}

TEST_F(Watchers, AreBounded) {
  std::vector<int> fds;
  // The <= connects one client more than the limit. Each is served before the next comes, so it is
  // the last that is refused, with a farewell giving the reason.
  for (std::size_t i = 0; i <= lnx::AttachedConsole::kMaxWatchers; ++i) {
    fds.push_back(connect(lnx::attach::kWatch));
    service();
  }
  EXPECT_EQ(console->watcherCount(), lnx::AttachedConsole::kMaxWatchers);
  EXPECT_EQ(e2e::receiveMessage(fds.back()), "xthe console of node 1 has enough watchers");
  for (int fd : fds)
    close(fd);
}

} // namespace
