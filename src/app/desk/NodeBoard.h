// Every node whose door serves its console in one directory, watched: the directory by
// inotify (and looked at again every kRescanMs, which also retries a door that let the
// watcher go), each socket in it by a watcher connection that the door tells its status.
// A party of the caller's poll loop: watch() adds its descriptors, ready() reads them.
#pragma once
#include <poll.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/attach/NodeStatus.h"

namespace lnx::desk {

struct Node {
  std::string path;
  int fd = -1; // the watcher's connection, or -1
  std::optional<attach::NodeStatus> status;
};

class NodeBoard {
 public:
  static constexpr uint64_t kRescanMs = 2000;

  // Throws std::runtime_error when the directory cannot be watched.
  explicit NodeBoard(std::string directory);
  ~NodeBoard();
  NodeBoard(const NodeBoard&) = delete;
  NodeBoard& operator=(const NodeBoard&) = delete;

  const std::string& directory() const { return directory_; }
  // By socket name; a node shows once its door has told its status.
  const std::map<std::string, Node>& nodes() const { return nodes_; }
  // The socket of the node with this channel, or empty.
  std::string pathOf(int channel) const;

  void watch(std::vector<pollfd>& fds);
  // now: steady clock, milliseconds. True when the list changed.
  bool ready(const std::vector<pollfd>& fds, uint64_t now);
  // The next rescan.
  uint64_t wakeAt() const { return lastScan_ + kRescanMs; }

 private:
  bool rescan(uint64_t now);
  bool readNode(Node& node);

  std::string directory_;
  int inotify_ = -1;
  uint64_t lastScan_ = 0;
  bool scanned_ = false;
  std::map<std::string, Node> nodes_;
  std::size_t first_ = 0;
  std::vector<std::string> polled_; // the node of each descriptor after the inotify one
};

} // namespace lnx::desk
