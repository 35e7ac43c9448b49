// The attached sysop's console at its edges: the redraw request's bytes on the wire, a
// directory others may write in, a second door on the node, a socket a later door made at
// the same path, a screen frame larger than one message, a sysop still typing as the door
// ends, and a sysop who comes after the door has finished.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

#include "console/attach/AttachProtocol.h"
#include "console/attach/AttachedConsole.h"
#include "console/screen/ConsoleScreen.h"
#include "console/attach/ConsoleSocket.h"
#include "support/ConsolePeer.h"
#include "support/ScratchDir.h"

namespace {

namespace fs = std::filesystem;
using lnx::TerminalSize;

// After the 'r' come rows and columns, two bytes each with the low byte first: 300 is 0x012C, sent
// as 2C 01, and 528 is 0x0210, sent as 10 02. An unknown size is sent as zeros, so a zero in
// either place reads back as no size. The strings carry explicit lengths because of their zero
// bytes.
TEST(AttachProtocolWire, TheRedrawRequestCarriesTheSysopsSize) {
  EXPECT_EQ(lnx::attach::redrawMessage(TerminalSize{25, 80}), std::string("r\x19\0\x50\0", 5));
  EXPECT_EQ(lnx::attach::redrawMessage(std::nullopt), std::string("r\0\0\0\0", 5));
  const struct {
    const char* name;
    std::string body;
    std::optional<TerminalSize> size;
  } rows[] = {
      {"a large terminal", std::string("\x2c\x01\x10\x02", 4), TerminalSize{300, 528}},
      {"rows not told", std::string("\0\0\x50\0", 4), std::nullopt},
      {"columns not told", std::string("\x19\0\0\0", 4), std::nullopt},
      {"cut short", std::string("\x19\0\x50", 3), std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Takes the body alone, without the leading 'r' that redrawMessage puts on.
    const std::optional<TerminalSize> size = lnx::attach::redrawSize(row.body);
    ASSERT_EQ(size.has_value(), row.size.has_value());
    if (size) {
      EXPECT_EQ(size->rows, row.size->rows);
      EXPECT_EQ(size->columns, row.size->columns);
    }
  }
}

class AttachEdges : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testfiles::makeScratchDir("attachedges");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override { testfiles::removeScratchDir(dir); }
  fs::path dir;
};

// One message, or nothing when none comes in time.
std::string receive(int fd, int timeoutMs = 1000) {
  return e2e::receiveMessage(fd, e2e::Millis(timeoutMs));
}

// Plays the door's part: an attached console for node 1, the screen it draws, and a sink that
// gathers the keys the sysop sends.
struct Door : lnx::KeySink {
  explicit Door(const fs::path& path) : console(path.string(), 1, *this) {}
  void typed(std::string_view bytes) override { keys += bytes; }
  // One round of the door's wait. watch and ready must get the same set, since ready looks there
  // for what poll found. A single round takes in both a new connection and the redraw request
  // already sent on it.
  void service() {
    lnx::PollSet set;
    console.watch(set);
    ::poll(set.data(), set.size(), 1000);
    console.ready(set);
  }
  lnx::AttachedConsole console;
  lnx::ConsoleScreen screen;
  std::string keys;
};

TEST_F(AttachEdges, ADirectoryTheGroupMayWriteInIsRefused) {
  fs::create_directory(dir / "shared");
  // Set by chmod because the mode create_directory gives depends on the umask.
  ASSERT_EQ(chmod((dir / "shared").c_str(), 0770), 0);
  EXPECT_THROW(lnx::ConsoleSocket((dir / "shared" / "node1.sock").string()), std::runtime_error);
}

// A door ending must check that the socket at its path is still its own; removing by name alone
// would cut off the second door.
TEST_F(AttachEdges, ADoorLeavesTheSocketALaterDoorMadeAtItsPath) {
  const fs::path path = dir / "node1.sock";
  // An optional, so that the first door's destructor can be run while the second is serving.
  std::optional<lnx::ConsoleSocket> first(std::in_place, path.string());
  fs::remove(path); // the sysop cleared it; the node's next door serves there now
  lnx::ConsoleSocket second(path.string());
  first.reset();
  EXPECT_TRUE(fs::exists(fs::symlink_status(path)));
  const int client = e2e::connectToConsole(path);
  EXPECT_GE(client, 0) << "the later door is still reached";
  if (client >= 0)
    close(client);
}

// The refusal must come before anything at the path is replaced, so that the first door can still
// be reached afterwards.
TEST_F(AttachEdges, ASecondDoorOnTheSameNodeIsToldTheFirstServesThere) {
  const fs::path path = dir / "node1.sock";
  lnx::ConsoleSocket first(path.string());
  try {
    lnx::ConsoleSocket second(path.string());
    ADD_FAILURE() << "the second door took the socket";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("another door serves its console"), std::string::npos)
        << error.what();
  }
  const int client = e2e::connectToConsole(path);
  EXPECT_GE(client, 0) << "the first door is still reached";
  if (client >= 0)
    close(client);
}

TEST_F(AttachEdges, ABusyScreenComesInMessagesTheClientCanTake) {
  Door door(dir / "node1.sock");
  std::string text;
  // The foreground changes at every column, so neighbouring cells never share their colors. A cell
  // such as "\x1b[30;41m#" takes 9 bytes, about 17,000 for the 1920 cells.
  for (int row = 1; row <= 24; ++row) {
    text += "\x1b[" + std::to_string(row) + ";1H";
    for (int column = 0; column < 80; ++column)
      text += "\x1b[3" + std::to_string(column % 8) + ";4" + std::to_string(row % 8) + "m#";
  }
  door.screen.write(text);
  const int sysop = e2e::connectToConsole(dir / "node1.sock");
  ASSERT_GE(sysop, 0);
  const std::string redraw = lnx::attach::redrawMessage(TerminalSize{26, 80});
  ASSERT_EQ(send(sysop, redraw.data(), redraw.size(), 0), static_cast<ssize_t>(redraw.size()));
  door.service();
  door.console.render(door.screen, " node 1");
  std::size_t total = 0;
  int messages = 0;
  // The first message may take a second to come; the rest are already on their way, so 100 ms of
  // quiet ends the loop.
  for (std::string message = receive(sysop); !message.empty(); message = receive(sysop, 100)) {
    // The one byte over kMaxBody is the message's leading kind byte; total leaves it out.
    EXPECT_LE(message.size(), lnx::attach::kMaxBody + 1) << "message " << messages;
    EXPECT_EQ(message[0], lnx::attach::kScreen);
    total += message.size() - 1;
    ++messages;
  }
  // With a single message the limit would never have been tested.
  EXPECT_GT(messages, 1) << "a frame of " << total << " bytes";
  close(sysop);
}

TEST_F(AttachEdges, ASysopTypingAsTheDoorEndsStillGetsTheFarewell) {
  Door door(dir / "node1.sock");
  door.console.setFarewell("the chat on node 1 has ended");
  const int sysop = e2e::connectToConsole(dir / "node1.sock");
  ASSERT_GE(sysop, 0);
  const std::string redraw = lnx::attach::redrawMessage(TerminalSize{25, 80});
  ASSERT_EQ(send(sysop, redraw.data(), redraw.size(), 0), static_cast<ssize_t>(redraw.size()));
  door.service();
  ASSERT_TRUE(door.console.attached());
  const std::string keys = std::string(1, lnx::attach::kKeys) + "still typing";
  ASSERT_EQ(send(sysop, keys.data(), keys.size(), 0), static_cast<ssize_t>(keys.size()));
  // Linux reports a reset to the other end when a Unix socket is closed with input unread, and
  // that error can hide messages still queued. The farewell has to arrive in spite of it.
  door.console.finish(door.screen); // the keys are never read
  std::string last;
  for (std::string message = receive(sysop); !message.empty(); message = receive(sysop, 100))
    last = message;
  // Only the last message counts, since screen frames may come before it; 'x' is the farewell's
  // kind byte.
  EXPECT_EQ(last, "xthe chat on node 1 has ended");
  close(sysop);
}

TEST_F(AttachEdges, ASysopWhoComesAfterTheEndIsToldSo) {
  Door door(dir / "node1.sock");
  // Finished with nobody attached, yet the socket must go on accepting: the late sysop gets a
  // farewell and does not count as attached.
  door.console.finish(door.screen);
  const int late = e2e::connectToConsole(dir / "node1.sock");
  ASSERT_GE(late, 0);
  door.service();
  const std::string message = receive(late);
  ASSERT_FALSE(message.empty()) << "no word at all";
  EXPECT_EQ(message[0], lnx::attach::kFarewell);
  EXPECT_FALSE(door.console.attached());
  close(late);
}

} // namespace
