// The node's status for the sysop's desk, from what the door knows of the call and of its
// wait for the sysop, with the time its state began: the desk shows "waiting since".
#pragma once
#include <cstdint>

#include "app/sysop/CallInfo.h"
#include "console/attach/NodeStatus.h"

namespace lnx {

class NodeStatusClock {
 public:
  // waiting: the caller waits for the sysop; sysopCame: a sysop has attached; now: seconds
  // since the epoch.
  attach::NodeStatus status(const CallInfo& call, bool waiting, bool sysopCame, int64_t now);

 private:
  bool started_ = false;
  attach::NodeState state_ = attach::NodeState::Starting;
  int64_t since_ = 0;
};

} // namespace lnx
