#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "linux/console/LinuxConsole.h"
#include "linux/console/LinuxKeyboard.h"

namespace {

struct Pipe {
  Pipe() { EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0); }
  ~Pipe() {
    closeWrite();
    ::close(fds[0]);
  }
  void send(const std::string& bytes) {
    ASSERT_EQ(::write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void closeWrite() {
    if (fds[1] >= 0) {
      ::close(fds[1]);
      fds[1] = -1;
    }
  }
  int readEnd() const { return fds[0]; }
  int writeEnd() const { return fds[1]; }
  int fds[2] = {-1, -1};
};

// readKey waits a few milliseconds at most per call; a bounded number of calls
// is a bounded wait.
std::string nextKey(lnx::LinuxKeyboard& keyboard) {
  for (int i = 0; i < 1000; ++i) {
    if (std::string key = keyboard.readKey(); !key.empty() || keyboard.inputEnded()) {
      return key;
    }
  }
  return {};
}

TEST(LinuxKeyboard, KeysFromAPipe) {
  Pipe keys;
  lnx::LinuxKeyboard keyboard(keys.readEnd(), nullptr);
  keys.send("a\x1b[B\x7f");
  EXPECT_EQ(nextKey(keyboard), "a");
  EXPECT_EQ(nextKey(keyboard), std::string("\0\x50", 2));
  EXPECT_EQ(nextKey(keyboard), "\b");
  keys.send("\x1b");
  EXPECT_EQ(nextKey(keyboard), "\x1b") << "a lone ESC comes out after its pause";
  EXPECT_FALSE(keyboard.inputEnded());
  keys.closeWrite();
  EXPECT_EQ(nextKey(keyboard), "");
  EXPECT_TRUE(keyboard.inputEnded());
}

TEST(LinuxKeyboard, NoKeyboardOnlyIdles) {
  lnx::LinuxKeyboard keyboard(lnx::LinuxKeyboard::kNoKeyboard, nullptr, 0);
  EXPECT_EQ(keyboard.readKey(), "");
  EXPECT_TRUE(keyboard.inputEnded());
}

TEST(LinuxKeyboard, DrawsTheConsoleBeforeItWaits) {
  Pipe keys;
  Pipe terminal;
  lnx::LinuxConsole console(terminal.writeEnd(), lnx::ConsoleMode::Terminal);
  // Longer than a frame: a wait that short would leave the frame for later.
  lnx::LinuxKeyboard keyboard(keys.readEnd(), &console, 2 * lnx::LinuxConsole::kRenderIntervalMs);
  console.write("first");
  console.write("\x1b[2;1Hsecond"); // within the render interval: may wait for a flush
  EXPECT_EQ(keyboard.readKey(), "");
  std::string drawn;
  char buffer[8192];
  pollfd ready{terminal.readEnd(), POLLIN, 0};
  while (poll(&ready, 1, 0) > 0) {
    ssize_t n = read(terminal.readEnd(), buffer, sizeof buffer);
    ASSERT_GT(n, 0);
    drawn.append(buffer, static_cast<size_t>(n));
  }
  EXPECT_NE(drawn.find("second"), std::string::npos);
}

TEST(LinuxKeyboard, BusyCallerSkipsTheWait) {
  Pipe keys;
  lnx::LinuxKeyboard keyboard(keys.readEnd(), nullptr, 60000);
  keyboard.setBusyCheck([] { return true; });
  EXPECT_EQ(keyboard.readKey(), ""); // would hang for a minute if it waited
}

// A party with one descriptor, which records what the wait asked of it.
struct PipeParty : lnx::WaitParty {
  explicit PipeParty(int fd) : fd(fd) {}
  void loopPassed() override { ++passes; }
  bool inHand() override { return held; }
  std::optional<uint64_t> wakeAtMicroseconds() override { return wakeAt; }
  void beforeWait() override { ++flushes; }
  void watch(lnx::PollSet& set) override { index = set.add(fd, POLLIN); }
  void ready(const lnx::PollSet& set) override { sawReadable = set.revents(index) & POLLIN; }

  int fd;
  std::size_t index = lnx::PollSet::kNone;
  bool held = false;
  std::optional<uint64_t> wakeAt;
  int passes = 0;
  int flushes = 0;
  bool sawReadable = false;
};

TEST(LinuxKeyboard, ThePartysDescriptorEndsTheWait) {
  Pipe keys;
  Pipe line;
  PipeParty party(line.readEnd());
  lnx::LinuxKeyboard keyboard(keys.readEnd(), nullptr);
  keyboard.setWaitParty(&party);
  line.send("x");
  EXPECT_EQ(keyboard.readKey(), ""); // returns at once: the line has a byte
  EXPECT_TRUE(party.sawReadable);
  EXPECT_EQ(party.passes, 1);
  EXPECT_EQ(party.flushes, 1) << "what was sent leaves before the wait";
}

TEST(LinuxKeyboard, SomethingInHandSkipsTheWaitAndTheFlush) {
  Pipe keys;
  Pipe line;
  PipeParty party(line.readEnd());
  party.held = true;
  lnx::LinuxKeyboard keyboard(keys.readEnd(), nullptr);
  keyboard.setWaitParty(&party);
  for (int pass = 0; pass < 3; ++pass)
    EXPECT_EQ(keyboard.readKey(), ""); // would hang if it waited
  EXPECT_EQ(party.passes, 3);
  // One look without waiting (the first), then none until the busy interval has passed.
  EXPECT_LE(party.flushes, 1);
}

TEST(LinuxKeyboard, ThePartysDeadlineEndsTheWait) {
  Pipe keys;
  Pipe line;
  PipeParty party(line.readEnd());
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  party.wakeAt = static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(now).count() + 1000);
  lnx::LinuxKeyboard keyboard(keys.readEnd(), nullptr);
  keyboard.setWaitParty(&party);
  EXPECT_EQ(keyboard.readKey(), ""); // would hang without the deadline
  EXPECT_FALSE(party.sawReadable);
}

} // namespace
