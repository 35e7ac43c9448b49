/*
 * Works out the node's state from the call and the wait, and moves since_ only when that state
 * differs from the last one, so repeated calls keep the time it began.
 */
#include "app/sysop/NodeStatusClock.h"

#include "app/sysop/PrintableName.h"

namespace lnx {
namespace {

// The order decides: an unread record hides a lost carrier, and a lost carrier hides a waiting
// caller.
attach::NodeState stateOf(const CallInfo& call, bool waiting, bool sysopCame) {
  using attach::NodeState;
  if (!call.known)
    return NodeState::Starting;
  if (!call.localMode && !call.online)
    return NodeState::CarrierLost;
  if (waiting)
    return NodeState::Waiting;
  return sysopCame ? NodeState::Chat : NodeState::Online;
}

} // namespace

attach::NodeStatus NodeStatusClock::status(const CallInfo& call, bool waiting, bool sysopCame,
                                           int64_t now) {
  const attach::NodeState state = stateOf(call, waiting, sysopCame);
  if (!started_ || state != state_) {
    started_ = true;
    state_ = state;
    since_ = now;
  }
  attach::NodeStatus status;
  status.channel = call.channel;
  status.callerName = printableName(call.callerName);
  status.state = state;
  status.minutesLeft = call.minutesLeft;
  status.since = since_;
  return status;
}

} // namespace lnx
