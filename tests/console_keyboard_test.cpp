/*
 * Tests a LinuxKeyboard that is given its descriptor directly and, in one test, a LinuxConsole to
 * draw before it waits. readKey returns an empty string when no key came, so inputEnded tells
 * silence from the end of the input. The last two tests allow a wait of a minute, so a keyboard
 * that does not cut it short stalls the run.
 */
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "linux/LinuxConsole.h"
#include "linux/LinuxKeyboard.h"

namespace {

struct Pipe {
  Pipe() { EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0); }
  ~Pipe() {
    closeWrite();
    ::close(fds[0]);
  }
  void send(const std::string& bytes) {
    // ASSERT leaves only send, not the test that called it: a failed write is recorded and the
    // test goes on.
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
    // A key is returned even if the same call saw the end of the input; an empty string comes back
    // only at that end or after 1000 calls.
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
  // The down arrow is a zero byte and scan code 0x50; the length is given because the zero would
  // otherwise end the string.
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
  lnx::LinuxKeyboard keyboard(keys.readEnd(), &console);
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

TEST(LinuxKeyboard, WakeDescriptorEndsTheWait) {
  Pipe keys;
  Pipe line;
  lnx::LinuxKeyboard keyboard(keys.readEnd(), nullptr, 60000);
  keyboard.addWakeDescriptor(line.readEnd());
  // The keys pipe stays silent with its write end open, so this byte is what has to end the wait.
  line.send("x");
  EXPECT_EQ(keyboard.readKey(), ""); // returns at once: the line has a byte
}

} // namespace
