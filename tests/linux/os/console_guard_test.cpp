/*
 * Runs the terminal guard on a pseudo-terminal and checks that the slave is raw while held and
 * gets its old settings back however the hold ends: scope exit, signal, stop, restore() or process
 * exit. The fixture records the settings before any guard exists, and the tests compare against
 * that copy. Most signals are raised in the test process itself, and their effects are read
 * through process-wide state that has to be cleared between uses. Stopping and exiting happen in
 * forked children, while the parent inspects the same terminal.
 */
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "linux/os/Signals.h"
#include "linux/os/TerminalGuard.h"

namespace {

// Zeroed first so that bytes tcgetattr does not fill are equal in every copy; sameSettings
// compares raw memory and depends on it.
termios settingsOf(int fd) {
  termios settings;
  std::memset(&settings, 0, sizeof settings);
  EXPECT_EQ(tcgetattr(fd, &settings), 0);
  return settings;
}

bool sameSettings(const termios& a, const termios& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class TerminalGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An ASSERT failing in SetUp keeps the test body from running on descriptors that are still
    // -1.
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    before_ = settingsOf(slave_);
  }
  void TearDown() override {
    // The pending signal outlives the guard, so one left here would show up in the next test.
    lnx::clearPendingSignal();
    ::close(master_);
    ::close(slave_);
  }
  int master_ = -1;
  int slave_ = -1;
  termios before_{};
};

TEST_F(TerminalGuardTest, RawWhileHeldAndRestoredExactly) {
  {
    lnx::TerminalGuard guard(slave_);
    termios raw = settingsOf(slave_);
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);
    EXPECT_EQ(raw.c_cc[VMIN], 1);
  }
  EXPECT_TRUE(sameSettings(settingsOf(slave_), before_));
  // Given back, the terminal gets exactly the colors reset and the cursor shown.
  std::string written;
  pollfd readable{master_, POLLIN, 0};
  // The zero timeout ends the loop once nothing more is queued. All output since the pty was
  // opened is collected, so the exact match also shows that taking the terminal writes nothing.
  while (poll(&readable, 1, 0) == 1) {
    char buffer[64];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0)
      break;
    written.append(buffer, static_cast<size_t>(n));
  }
  EXPECT_EQ(written, "\x1b[0m\x1b[?25h");
}

TEST_F(TerminalGuardTest, EndingSignalRestoresRecordsAndWakes) {
  struct Row {
    int signal;
    const char* name;
  };
  // SIGRTMAX has no expected name because its distance from SIGRTMIN is not fixed. SIGIO expects
  // POLL, as both names share one number on Linux.
  const Row rows[] = {
      {SIGTERM, "TERM"},     {SIGHUP, "HUP"},       {SIGINT, "INT"},     {SIGQUIT, "QUIT"},
      {SIGUSR1, "USR1"},     {SIGUSR2, "USR2"},     {SIGALRM, "ALRM"},   {SIGVTALRM, "VTALRM"},
      {SIGPROF, "PROF"},     {SIGXCPU, "XCPU"},     {SIGIO, "POLL"},     {SIGPWR, "PWR"},
      {SIGSTKFLT, "STKFLT"}, {SIGRTMIN, "RTMIN+0"}, {SIGRTMAX, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(lnx::signalName(row.signal));
    if (row.name != nullptr) {
      EXPECT_EQ(lnx::signalName(row.signal), row.name);
    }
    lnx::clearPendingSignal();
    {
      lnx::TerminalGuard guard(slave_);
      // raise() returns only after the handler has run, so the next checks see the terminal
      // restored while the guard is still alive.
      ASSERT_EQ(raise(row.signal), 0); // caught: the test goes on
      EXPECT_TRUE(sameSettings(settingsOf(slave_), before_));
      EXPECT_EQ(lnx::pendingSignal(), row.signal);
      pollfd wake{lnx::signalDescriptor(), POLLIN, 0};
      EXPECT_EQ(poll(&wake, 1, 1000), 1);
      lnx::drainSignalDescriptor();
      // One drain must leave the descriptor quiet, or a poll loop would keep waking for a signal
      // already handled.
      EXPECT_EQ(poll(&wake, 1, 0), 0);
    }
    EXPECT_TRUE(sameSettings(settingsOf(slave_), before_));
  }
}

TEST_F(TerminalGuardTest, SignalHandledOrIgnoredBeforeStaysSo) {
  // A profiler's SIGPROF handler, an ignore the parent handed down: not the door's to end.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGUSR1, &ignore, &before), 0);
  {
    lnx::TerminalGuard guard(slave_);
    ASSERT_EQ(raise(SIGUSR1), 0);
    EXPECT_EQ(lnx::pendingSignal(), 0);
    EXPECT_FALSE(sameSettings(settingsOf(slave_), before_)) << "still raw";
  }
  struct sigaction after {};
  // Puts the earlier action back and fetches the one in force in the same call; SIG_IGN there
  // shows the guard neither replaced nor reset it.
  ASSERT_EQ(sigaction(SIGUSR1, &before, &after), 0);
  EXPECT_EQ(after.sa_handler, SIG_IGN);
}

TEST_F(TerminalGuardTest, WindowChangeIsNoEndingSignal) {
  lnx::TerminalGuard guard(slave_);
  ASSERT_EQ(raise(SIGWINCH), 0);
  EXPECT_EQ(lnx::pendingSignal(), 0);
  EXPECT_TRUE(lnx::takeWindowResize());
  // Taking the resize clears it, so one signal is reported once.
  EXPECT_FALSE(lnx::takeWindowResize());
  EXPECT_FALSE(sameSettings(settingsOf(slave_), before_)) << "still raw";
  lnx::drainSignalDescriptor();
}

// A shell that had the terminal while the door was stopped set its own modes: the door,
// continued, takes it again; a guard that restored the terminal already does not.
TEST_F(TerminalGuardTest, ContinueIsNoEndingSignalAndTakesTheTerminalAgain) {
  lnx::TerminalGuard guard(slave_);
  const termios raw = settingsOf(slave_);
  // Plays the shell: the terminal gets its old modes while the guard still counts as holding it.
  ASSERT_EQ(tcsetattr(slave_, TCSANOW, &before_), 0);
  ASSERT_EQ(raise(SIGCONT), 0);
  EXPECT_EQ(lnx::pendingSignal(), 0);
  pollfd wake{lnx::signalDescriptor(), POLLIN, 0};
  EXPECT_EQ(poll(&wake, 1, 1000), 1);
  lnx::drainSignalDescriptor();
  EXPECT_TRUE(lnx::takeContinued());
  EXPECT_FALSE(lnx::takeContinued());
  lnx::TerminalGuard::takeAgain();
  EXPECT_TRUE(sameSettings(settingsOf(slave_), raw));
  guard.restore();
  lnx::TerminalGuard::takeAgain();
  EXPECT_TRUE(sameSettings(settingsOf(slave_), before_));
}

// SIGTSTP gives the terminal back before the process stops; once continued it is taken
// again. In a child, which is what stops.
TEST_F(TerminalGuardTest, TerminalStopGivesTheTerminalBackUntilContinued) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    lnx::TerminalGuard guard(slave_);
    raise(SIGTSTP); // stopped here until SIGCONT
    const bool continued = lnx::takeContinued() && lnx::pendingSignal() == 0;
    lnx::TerminalGuard::takeAgain();
    _exit(continued ? 0 : 1); // no exit hook: the terminal stays as the guard left it
  }
  int status = 0;
  // WUNTRACED makes waitpid return when the child stops, so the settings can be checked before it
  // is continued.
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  EXPECT_TRUE(sameSettings(settingsOf(slave_), before_));
  ASSERT_EQ(kill(child, SIGCONT), 0);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Settings belong to the terminal, not the process, so the raw modes the child took again are
  // still visible after its _exit.
  EXPECT_EQ(settingsOf(slave_).c_lflag & (ICANON | ECHO), 0u) << "raw again";
}

TEST_F(TerminalGuardTest, StdExitRestores) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Held by pointer and never deleted, so no destructor can do the restoring; it has to happen
    // during std::exit.
    static lnx::TerminalGuard* guard = new lnx::TerminalGuard(slave_); // never destroyed
    (void)guard;
    std::exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_TRUE(sameSettings(settingsOf(slave_), before_));
}

TEST(TerminalGuard, RefusesSomethingThatIsNoTerminal) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // A pipe end has no terminal settings to save, so construction must fail with an exception.
  EXPECT_THROW(lnx::TerminalGuard guard(fds[0]), std::system_error);
  ::close(fds[0]);
  ::close(fds[1]);
}

} // namespace
