/*
 * Runs LinuxKeyboard on real descriptors: a TerminalView takes bytes from a pipe or socket, and
 * readKey hands them out as PC keys. An empty key means that nothing has come yet or that the
 * input has ended; terminal.attached() tells the two apart, so nextKey asks for both. The last
 * test adds a LinuxConsole that must draw through the view during readKey.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "console/views/LinuxConsole.h"
#include "console/views/LinuxKeyboard.h"
#include "console/views/TerminalView.h"
#include "linux/wait/MachineWait.h"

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
      // Marks the end as closed, so the destructor's own call does not close a descriptor number
      // that may be in use again.
      fds[1] = -1;
    }
  }
  int readEnd() const { return fds[0]; }
  int fds[2] = {-1, -1};
};

// The sysop's terminal on a descriptor, as the keyboard's one view.
struct KeyboardRig {
  explicit KeyboardRig(int fd, int longestWaitMs = lnx::MachineWait::kNoLongestWait)
      : wait(longestWaitMs), keyboard(wait), terminal(fd, keyboard) {
    wait.join(terminal);
  }
  // The order of these members matters: keyboard is built from wait and terminal from keyboard, so
  // each must exist before the next, and destruction runs in reverse.
  lnx::MachineWait wait;
  lnx::LinuxKeyboard keyboard;
  lnx::TerminalView terminal;
};

// readKey waits a few milliseconds at most per call; a bounded number of calls
// is a bounded wait.
std::string nextKey(KeyboardRig& rig) {
  for (int i = 0; i < 1000; ++i) {
    if (std::string key = rig.keyboard.readKey(); !key.empty() || !rig.terminal.attached()) {
      return key;
    }
  }
  return {};
}

TEST(LinuxKeyboard, KeysFromAPipe) {
  Pipe keys;
  KeyboardRig rig(keys.readEnd());
  keys.send("a\x1b[B\x7f");
  EXPECT_EQ(nextKey(rig), "a");
  EXPECT_EQ(nextKey(rig), std::string("\0\x50", 2));
  EXPECT_EQ(nextKey(rig), "\b");
  keys.send("\x1b");
  EXPECT_EQ(nextKey(rig), "\x1b") << "a lone ESC comes out after its pause";
  EXPECT_TRUE(rig.terminal.attached());
  keys.closeWrite();
  EXPECT_EQ(nextKey(rig), "");
  EXPECT_FALSE(rig.terminal.attached()) << "the terminal's input has ended";
}

TEST(LinuxKeyboard, NoViewOnlyIdles) {
  lnx::MachineWait wait(0);
  lnx::LinuxKeyboard keyboard(wait);
  EXPECT_EQ(keyboard.readKey(), "");
}

TEST(LinuxKeyboard, DrawsTheConsoleBeforeItWaits) {
  // A socket pair, since the view reads keys and draws on one descriptor, while a pipe end goes
  // one way only.
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  // Longer than a frame: a wait that short would leave the frame for later.
  lnx::MachineWait wait(2 * lnx::LinuxConsole::kRenderIntervalMs);
  lnx::LinuxKeyboard keyboard(wait);
  lnx::TerminalView terminal(ends[0], keyboard);
  {
    lnx::LinuxConsole console(wait);
    console.addView(terminal);
    console.write("first");
    console.write("\x1b[2;1Hsecond"); // within the render interval: may wait for a flush
    EXPECT_EQ(keyboard.readKey(), "");
    std::string drawn;
    char buffer[8192];
    pollfd ready{ends[1], POLLIN, 0};
    // With a zero timeout poll reports only what has already been drawn, so the loop ends without
    // blocking in read.
    while (poll(&ready, 1, 0) > 0) {
      ssize_t n = read(ends[1], buffer, sizeof buffer);
      ASSERT_GT(n, 0);
      drawn.append(buffer, static_cast<size_t>(n));
    }
    EXPECT_NE(drawn.find("second"), std::string::npos);
  }
  close(ends[0]);
  close(ends[1]);
}

} // namespace
