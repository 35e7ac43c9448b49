// What the sysop's desk lists of a node, as the door tells a watching peer of its console
// in a status message: the channel, the caller, what the chat is doing and since when.
// Lines of text, one field each, in a fixed order; a later door may add fields after them
// (the kind of line came after the first six: a door before it sends none).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lnx::attach {

enum class NodeState {
  Starting, // the door has not read the call's records yet
  Online,   // the caller is on, no sysop asked for
  Waiting,  // the caller is waiting for the sysop
  Chat,     // a sysop has come to the chat
  CarrierLost,
};

struct NodeStatus {
  int channel = 0;
  std::string callerName; // CP437, control bytes as "?"
  NodeState state = NodeState::Starting;
  int minutesLeft = 0;
  int64_t since = 0;          // the state's start, seconds since the epoch
  bool sysopAttached = false; // filled in by the console
  std::string lineKind;       // as the sysop's status line names it: "telnet", "local", ...
  bool operator==(const NodeStatus&) const = default;
};

std::string_view nodeStateName(NodeState state);
std::string encodeNodeStatus(const NodeStatus& status);
// Nothing for a body that is not a status.
std::optional<NodeStatus> decodeNodeStatus(std::string_view body);

} // namespace lnx::attach
