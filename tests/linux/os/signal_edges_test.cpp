// The signals that would end the door, caught so the door ends its chat as the sysop's
// ESC would: every stop signal and the real-time ones, a BBS's own handler left alone,
// handlers installed twice given back only by the last removal, and the names the sysop
// is told.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "linux/os/Signals.h"

namespace {

volatile sig_atomic_t bbsHandlerRan = 0;
void bbsHandler(int) { bbsHandlerRan = 1; }

// The handlers in force for the test; the previous actions back afterwards.
struct Caught {
  Caught() { lnx::installSignalHandlers(); }
  ~Caught() {
    lnx::clearPendingSignal();
    lnx::drainSignalDescriptor();
    lnx::removeSignalHandlers();
  }
};

TEST(SignalEdges, EveryEndingSignalIsCaughtNotFatal) {
  for (const int signalNumber :
       {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGALRM, SIGRTMIN, SIGRTMIN + 3, SIGRTMAX}) {
    Caught caught;
    raise(signalNumber);
    EXPECT_EQ(lnx::pendingSignal(), signalNumber) << lnx::signalName(signalNumber);
  }
}

TEST(SignalEdges, AHandlerTheBbsSetStaysItsOwn) {
  struct sigaction own {};
  own.sa_handler = bbsHandler;
  sigemptyset(&own.sa_mask);
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGUSR2, &own, &before), 0);
  {
    Caught caught;
    bbsHandlerRan = 0;
    raise(SIGUSR2);
    EXPECT_EQ(bbsHandlerRan, 1);
    EXPECT_EQ(lnx::pendingSignal(), 0);
  }
  sigaction(SIGUSR2, &before, nullptr);
}

TEST(SignalEdges, OnlyTheLastRemovalGivesTheHandlersBack) {
  struct sigaction own {};
  own.sa_handler = bbsHandler;
  sigemptyset(&own.sa_mask);
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGHUP, &own, &before), 0);
  lnx::installSignalHandlers();
  { Caught inner; }
  bbsHandlerRan = 0;
  raise(SIGHUP);
  EXPECT_EQ(lnx::pendingSignal(), SIGHUP) << "still caught after the inner removal";
  EXPECT_EQ(bbsHandlerRan, 0);
  lnx::clearPendingSignal();
  lnx::drainSignalDescriptor();
  lnx::removeSignalHandlers();
  raise(SIGHUP);
  EXPECT_EQ(bbsHandlerRan, 1) << "the handler before is back";
  sigaction(SIGHUP, &before, nullptr);
}

TEST(SignalEdges, NamesTheSysopIsTold) {
  const struct {
    int signalNumber;
    const char* name;
  } rows[] = {{SIGTERM, "TERM"}, {SIGHUP, "HUP"}, {SIGRTMIN, "RTMIN+0"}, {SIGRTMIN + 2, "RTMIN+2"}};
  for (const auto& row : rows)
    EXPECT_EQ(lnx::signalName(row.signalNumber), row.name);
}

} // namespace
