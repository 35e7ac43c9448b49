/*
 * Formats a board's nodes as text lines and offers a choice of node over plain streams, one line
 * in and a socket path out. chooseNode() runs a board of its own for a short time, gathers
 * statuses until the connected doors have answered or the wait is over, then prints what it has
 * and reads a number.
 */
#include "app/desk/NodeChooser.h"

#include <chrono>
#include <ctime>
#include <vector>

#include "linux/os/SteadyClock.h"
#include "linux/text/Cp437.h"

namespace lnx::desk {
namespace {

uint64_t nowMs() { return steadyMilliseconds(); }

// A door that could not be connected is not waited for, and a board with no nodes counts as told.
bool allTold(const NodeBoard& board) {
  for (const auto& [name, node] : board.nodes()) {
    if (node.fd >= 0 && !node.status)
      return false;
  }
  return true;
}

std::string stateText(const attach::NodeStatus& status) {
  switch (status.state) {
  case attach::NodeState::Waiting:
    return "waiting for the sysop";
  case attach::NodeState::Chat:
    return "in chat";
  case attach::NodeState::CarrierLost:
    return "carrier lost";
  case attach::NodeState::Online:
    return "online";
  default:
    return "starting";
  }
}

// Local time of day, without the date; eight characters and the null fit in the buffer.
std::string clockText(int64_t since) {
  const std::time_t time = static_cast<std::time_t>(since);
  std::tm local{};
  localtime_r(&time, &local);
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return text;
}

} // namespace

std::string nodeListText(const NodeBoard& board) {
  std::string text;
  for (const auto& [name, node] : board.nodes()) {
    if (!node.status)
      continue;
    const attach::NodeStatus& s = *node.status;
    text += "  node " + std::to_string(s.channel) + "  " + cp437ToUtf8(s.callerName) + "  " +
            stateText(s) + (s.sysopAttached ? " (sysop attached)" : "") + "  " +
            std::to_string(s.minutesLeft) + " min left  since " + clockText(s.since) + "\n";
  }
  return text;
}

std::string chooseNode(const std::string& directory, std::istream& in, std::ostream& out,
                       int waitMs) {
  NodeBoard board(directory);
  const uint64_t until = nowMs() + static_cast<uint64_t>(waitMs);
  // The first pass does not poll: the board knows no sockets until ready() has scanned the
  // directory. Later passes wait for statuses, so an empty directory is answered at once instead
  // of after waitMs.
  for (bool first = true; first || (!allTold(board) && nowMs() < until); first = false) {
    std::vector<pollfd> fds;
    board.watch(fds);
    // The clock may pass the deadline after the loop's test; min() then makes the wait 0 where the
    // unsigned difference would wrap.
    if (!first)
      ::poll(fds.data(), fds.size(), static_cast<int>(until - std::min(until, nowMs())));
    board.ready(fds, nowMs());
  }
  const std::string list = nodeListText(board);
  if (list.empty()) {
    out << "no door serves its console in " << directory << "\n";
    return {};
  }
  out << list << "node to attach to: " << std::flush;
  std::string line;
  if (!std::getline(in, line))
    return {};
  int channel = 0;
  try {
    // A leading number is enough: "3 x" chooses 3. An empty line or a word throws, which counts as
    // no choice.
    channel = std::stoi(line);
  } catch (const std::exception&) {
    return {};
  }
  return board.pathOf(channel);
}

} // namespace lnx::desk
