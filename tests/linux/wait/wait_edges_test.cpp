// The machine's wait at its edges: it ends no earlier than the time it was given, a
// caught signal ends only the wait it came in, the longest wait bounds a far deadline;
// and a line's receive queue keeps a caller's long paste whole and in order when the door
// takes it slowly.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "linux/line/StreamLine.h"
#include "linux/os/Signals.h"
#include "linux/wait/DeadlineParty.h"
#include "linux/wait/MachineWait.h"
#include "support/LinePeer.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// A pass of the door's loop with nothing but a deadline that far away; the time it took.
milliseconds passWithDeadlineIn(lnx::MachineWait& wait, milliseconds away,
                                steady_clock::time_point* deadline = nullptr) {
  const auto start = steady_clock::now();
  const auto at = start + away;
  lnx::DeadlineParty party([at] { return at; });
  wait.join(party);
  wait.loopPassed();
  wait.pass();
  if (deadline != nullptr)
    *deadline = at;
  return std::chrono::duration_cast<milliseconds>(steady_clock::now() - start);
}

TEST(WaitEdges, AWaitEndsNoEarlierThanItsDeadline) {
  for (const milliseconds away : {milliseconds(30), milliseconds(1200)}) {
    lnx::MachineWait wait;
    steady_clock::time_point deadline;
    passWithDeadlineIn(wait, away, &deadline);
    EXPECT_GE(steady_clock::now(), deadline) << away.count() << " ms";
  }
}

TEST(WaitEdges, TheLongestWaitBoundsAFarDeadline) {
  lnx::MachineWait wait(20);
  EXPECT_LT(passWithDeadlineIn(wait, milliseconds(60'000)), milliseconds(30'000));
}

TEST(WaitEdges, TheNearerOfTwoDeadlinesEndsTheWait) {
  lnx::MachineWait wait;
  const auto far = steady_clock::now() + milliseconds(60'000);
  lnx::DeadlineParty farParty([far] { return far; });
  wait.join(farParty);
  EXPECT_LT(passWithDeadlineIn(wait, milliseconds(20)), milliseconds(30'000));
}

TEST(WaitEdges, ACaughtSignalEndsOnlyTheWaitItCameIn) {
  lnx::installSignalHandlers();
  raise(SIGWINCH); // caught, and no reason to end the door
  lnx::MachineWait wait;
  passWithDeadlineIn(wait, milliseconds(5)); // the signal's wake-up is taken here
  steady_clock::time_point deadline;
  passWithDeadlineIn(wait, milliseconds(40), &deadline);
  EXPECT_GE(steady_clock::now(), deadline) << "the wait after it waited its time";
  lnx::takeWindowResize();
  lnx::removeSignalHandlers();
}

// A caller's paste larger than the line's queue, taken by the door a few bytes at a time
// between looks, as the UART's ring takes it.
TEST(ReceiveQueueEdges, ALongPasteTakenSlowlyArrivesWholeAndInOrder) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  lnx::StreamLine line(ends[0], ends[0], lnx::ByteStream::Ownership::Owned, 0);
  std::string paste;
  for (int i = 0; paste.size() < 20'000; ++i)
    paste += std::to_string(i) + (i % 16 == 15 ? "\r" : " ");
  linetest::writeAll(ends[1], paste);
  std::string got;
  for (int quiet = 0; got.size() < paste.size() && quiet < 3;) {
    const std::size_t before = got.size();
    for (int n = 0; n < 700; ++n) {
      const std::optional<uint8_t> byte = line.receive();
      if (!byte)
        break;
      got += static_cast<char>(*byte);
    }
    linetest::look(line, got.size() == before ? 500 : 0);
    quiet = got.size() == before ? quiet + 1 : 0;
  }
  EXPECT_EQ(got.size(), paste.size());
  EXPECT_TRUE(got == paste) << "the bytes differ";
  close(ends[1]);
}

} // namespace
