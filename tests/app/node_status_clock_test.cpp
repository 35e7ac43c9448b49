// The node's state for the sysop's desk, and the time it began.
#include <gtest/gtest.h>

#include "app/sysop/NodeStatusClock.h"

namespace {

using lnx::attach::NodeState;
using lnx::attach::NodeStatus;

// The clock remembers the last state, so the calls must run in this order with rising times.
// `since` moves only when the state changes: waiting is seen at 120 and again at 130, and stays
// 120.
TEST(NodeStatusClock, TheStateAndItsStart) {
  lnx::NodeStatusClock clock;
  lnx::CallInfo call;
  // Until the call is known the node counts as starting.
  EXPECT_EQ(clock.status(call, false, false, 100).state, NodeState::Starting);
  call.known = true;
  call.online = true;
  call.channel = 2;
  call.callerName = "Bob";
  call.minutesLeft = 30;
  NodeStatus status = clock.status(call, false, false, 110);
  EXPECT_EQ(status.state, NodeState::Online);
  EXPECT_EQ(status.since, 110);
  EXPECT_EQ(clock.status(call, true, false, 120).since, 120) << "waiting from now";
  status = clock.status(call, true, false, 130);
  EXPECT_EQ(status.state, NodeState::Waiting);
  EXPECT_EQ(status.since, 120) << "still waiting since then";
  EXPECT_EQ(status.channel, 2);
  EXPECT_EQ(status.minutesLeft, 30);
  EXPECT_EQ(clock.status(call, false, true, 140).state, NodeState::Chat);
  // A lost carrier outranks the chat, but a local call has no carrier to lose, so the chat shows
  // again.
  call.online = false;
  EXPECT_EQ(clock.status(call, false, true, 150).state, NodeState::CarrierLost);
  call.localMode = true;
  EXPECT_EQ(clock.status(call, false, true, 160).state, NodeState::Chat) << "a local call";
}

} // namespace
