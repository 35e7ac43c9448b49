/*
 * Runs the terminal's node list as a loop between two states: choose() draws the list and polls
 * until a node is picked, then the attach client has the terminal until it returns. The board and
 * the terminal guard belong to one round of choosing, while typed digits, the last known states
 * and the notice live on in NodeList across rounds. Signals are taken through a descriptor in the
 * same poll, so the handlers must be installed before run() and are removed after it.
 */
#include "app/desk/LiveNodeList.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "app/desk/NodeBoard.h"
#include "app/desk/NodeChooser.h"
#include "app/desk/NodeListKeys.h"
#include "console/attach/AttachClient.h"
#include "linux/os/Signals.h"
#include "linux/os/SteadyClock.h"
#include "linux/os/TerminalGuard.h"
#include "linux/os/WriteAll.h"

namespace lnx::desk {
namespace {

uint64_t nowMs() { return steadyMilliseconds(); }

void writeOut(std::string_view bytes) { writeAll(STDOUT_FILENO, bytes); }

// Raw mode has no output processing: every line end is written as CR LF.
std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n')
      out += '\r';
    out += c;
  }
  return out;
}

class NodeList {
 public:
  explicit NodeList(std::string directory) : directory_(std::move(directory)) {}

  int run() {
    for (;;) {
      const std::optional<int> channel = choose();
      if (!channel)
        return 0;
      // Asked before the board is let go below, as the path comes from its nodes.
      const std::string path = board_->pathOf(*channel);
      if (path.empty()) {
        notice_ = "no node " + std::to_string(*channel) + " here";
        continue;
      }
      // The attach client holds the terminal (its own guard) and the doors' watchers are
      // let go meanwhile: a watcher not read would only be dropped by its door.
      board_.reset();
      writeOut("\x1b[H\x1b[2J");
      // What the client leaves in notice_ is shown under the list at the next draw.
      runAttachClient(path, &notice_);
      if (pendingSignal() != 0)
        return 0;
    }
  }

 private:
  // Until the sysop chose a node (its channel) or left (nothing).
  std::optional<int> choose() {
    // Built before the guard, so a directory that cannot be watched throws before this round
    // touches the terminal mode. The guard ends with this method, ahead of the attach client's
    // own.
    board_ = std::make_unique<NodeBoard>(directory_);
    TerminalGuard guard(STDIN_FILENO);
    std::vector<pollfd> first;
    board_->watch(first);
    board_->ready(first, nowMs()); // the first look at the directory
    bool dirty = true;
    for (;;) {
      if (dirty)
        draw();
      dirty = false;
      // The keyboard and the signals keep places 0 and 1; the board adds its descriptors behind
      // them and remembers where they start.
      std::vector<pollfd> fds{{STDIN_FILENO, POLLIN, 0}, {signalDescriptor(), POLLIN, 0}};
      board_->watch(fds);
      const uint64_t now = nowMs();
      const uint64_t wake = board_->wakeAt();
      // Sleeps until the board's next rescan at the latest. A time already past gives 0, as the
      // unsigned difference would wrap.
      const int timeout = wake > now ? static_cast<int>(wake - now) : 0;
      // An interrupted poll goes on, so that the signal checks below are reached.
      if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
        return std::nullopt;
      if (fds[1].revents != 0)
        drainSignalDescriptor();
      if (pendingSignal() != 0)
        return std::nullopt;
      if (takeContinued()) {
        TerminalGuard::takeAgain();
        dirty = true;
      }
      // The call stands before "|| dirty" so that it runs even when a redraw is already due; the
      // same holds for the board's ready() below.
      dirty = takeWindowResize() || dirty;
      dirty = board_->ready(fds, nowMs()) || dirty;
      if (fds[0].revents != 0) {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // End of input leaves the list, as a real read error does. An interrupted or empty read
        // goes on and feeds no bytes.
        if (n <= 0 && !(n < 0 && (errno == EINTR || errno == EAGAIN)))
          return std::nullopt;
        const ListAction action =
            keys_.feed(std::string_view(buffer, static_cast<std::size_t>(n > 0 ? n : 0)));
        if (action.kind == ListAction::Leave)
          return std::nullopt;
        if (action.kind == ListAction::Attach)
          return action.channel;
        dirty = dirty || action.kind == ListAction::Edited;
      }
    }
  }

  void draw() {
    std::string screen =
        "\x1b[H\x1b[2Jgm_dt10 attach " + directory_ + ": the nodes served here\n\n";
    const std::string list = nodeListText(*board_);
    screen += list.empty() ? "  no door serves its console here yet\n" : list;
    bool bell = false;
    for (const auto& [name, node] : board_->nodes()) {
      if (!node.status)
        continue;
      const attach::NodeState state = node.status->state;
      const auto known = states_.find(name);
      // The bell marks the change into Waiting: Online then Waiting rings once, and later draws of
      // the same wait stay silent. As states_ outlives the board, coming back from a chat does not
      // ring again for a node that was already waiting.
      bell = bell || (state == attach::NodeState::Waiting &&
                      (known == states_.end() || known->second != state));
      states_[name] = state;
    }
    if (!notice_.empty())
      screen += "\n" + notice_ + "\n";
    screen += "\nnode to attach to, then Enter (q leaves): " + keys_.typed();
    writeOut(crlf(screen) + (bell ? "\a" : ""));
  }

  std::string directory_;
  std::unique_ptr<NodeBoard> board_;
  NodeListKeys keys_;
  std::map<std::string, attach::NodeState> states_;
  std::string notice_;
};

} // namespace

int runNodeList(const std::string& directory) {
  std::optional<NodeList> list;
  int status = 0;
  installSignalHandlers();
  try {
    list.emplace(directory);
    status = list->run();
  } catch (const std::exception& error) {
    // By now the unwinding has ended any guard of choose(), so the message is written after its
    // end.
    writeOut("\r\n");
    std::cerr << "gm_dt10 attach: " << error.what() << "\n";
    status = 1;
  }
  removeSignalHandlers();
  if (status == 0)
    writeOut("\r\n");
  return status;
}

} // namespace lnx::desk
