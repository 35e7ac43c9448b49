/*
 * Turns a node's status into newline-separated text and back. Encoding writes seven fields, with
 * control bytes in the two free-text ones masked so that neither can add a line. Decoding splits
 * the text again, checks numbers, state name and flag strictly, and gives nothing if one of them
 * fails.
 */
#include "console/attach/NodeStatus.h"

#include <array>
#include <charconv>
#include <vector>

namespace lnx::attach {
namespace {

// Indexed by the NodeState value when encoding and searched to get it back when decoding, so the
// order has to be the enum's.
constexpr std::array<std::string_view, 5> kStateNames = {"starting", "online", "waiting", "chat",
                                                         "carrier-lost"};
constexpr std::size_t kFields = 6;     // that every door sends
constexpr std::size_t kMostFields = 7; // that this one reads

template <typename Number> bool parse(std::string_view text, Number& out) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  // from_chars stops quietly at the first byte it can't use, so the end check is what rejects
  // "12x".
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// A field never holds the separator.
std::string printable(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      c = '?';
  }
  return text;
}

} // namespace

std::string_view nodeStateName(NodeState state) {
  return kStateNames[static_cast<std::size_t>(state)];
}

std::string encodeNodeStatus(const NodeStatus& status) {
  return std::to_string(status.channel) + "\n" + printable(status.callerName) + "\n" +
         std::string(nodeStateName(status.state)) + "\n" + std::to_string(status.minutesLeft) +
         "\n" + std::to_string(status.since) + "\n" + (status.sysopAttached ? "1" : "0") + "\n" +
         printable(status.lineKind);
}

std::optional<NodeStatus> decodeNodeStatus(std::string_view body) {
  std::vector<std::string_view> fields;
  // Stops after seven fields, so whatever a later door adds is ignored. An empty body gives one
  // empty field, too few to pass the check below.
  while (fields.size() < kMostFields) {
    const auto end = body.find('\n');
    fields.push_back(body.substr(0, end));
    if (end == std::string_view::npos)
      break;
    body.remove_prefix(end + 1);
  }
  if (fields.size() < kFields)
    return std::nullopt;
  NodeStatus status;
  status.callerName = std::string(fields[1]);
  bool known = false;
  for (std::size_t i = 0; i < kStateNames.size(); ++i) {
    if (fields[2] == kStateNames[i]) {
      status.state = static_cast<NodeState>(i);
      known = true;
    }
  }
  if (!known || !parse(fields[0], status.channel) || !parse(fields[3], status.minutesLeft) ||
      !parse(fields[4], status.since) || (fields[5] != "0" && fields[5] != "1"))
    return std::nullopt;
  status.sysopAttached = fields[5] == "1";
  if (fields.size() > kFields)
    status.lineKind = std::string(fields[6]);
  return status;
}

} // namespace lnx::attach
