/*
 * Keeps a map of the sockets in one directory, each with a watcher connection and the last status
 * its door told. In each turn the caller runs watch(), polls, and passes the same vector to
 * ready(), which reads the doors that have something and then rescans the directory if it changed
 * or the time has come. Both use first_ and polled_ to match descriptors to nodes, so the vector's
 * order must stay as watch() left it. A lost connection clears the status but keeps the entry, and
 * the next rescan connects again.
 */
#include "app/desk/NodeBoard.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <stdexcept>

#include "app/desk/ConsoleConnection.h"
#include "console/attach/AttachProtocol.h"

namespace lnx::desk {
namespace {

std::set<std::string> socketsIn(const std::string& directory) {
  std::set<std::string> names;
  DIR* dir = opendir(directory.c_str());
  // A directory that cannot be opened counts as empty, so rescan() then drops its nodes.
  if (dir == nullptr)
    return names;
  while (const dirent* entry = readdir(dir)) {
    struct stat info {};
    const std::string name = entry->d_name;
    // Links are not followed: a link to a socket is not listed.
    if (fstatat(dirfd(dir), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISSOCK(info.st_mode))
      names.insert(name);
  }
  closedir(dir);
  return names;
}

} // namespace

NodeBoard::NodeBoard(std::string directory) : directory_(std::move(directory)) {
  inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_ < 0 ||
      inotify_add_watch(inotify_, directory_.c_str(),
                        IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR) < 0) {
    // Taken before close() can change errno.
    const std::string why = std::strerror(errno);
    if (inotify_ >= 0)
      close(inotify_);
    throw std::runtime_error("cannot watch " + directory_ + ": " + why);
  }
}

NodeBoard::~NodeBoard() {
  for (auto& [name, node] : nodes_) {
    if (node.fd >= 0)
      close(node.fd);
  }
  close(inotify_);
}

std::string NodeBoard::pathOf(int channel) const {
  // Should two nodes tell the same channel, the first by socket name is given.
  for (const auto& [name, node] : nodes_) {
    if (node.status && node.status->channel == channel)
      return node.path;
  }
  return {};
}

void NodeBoard::watch(std::vector<pollfd>& fds) {
  first_ = fds.size();
  fds.push_back({inotify_, POLLIN, 0});
  polled_.clear();
  for (const auto& [name, node] : nodes_) {
    if (node.fd >= 0) {
      fds.push_back({node.fd, POLLIN, 0});
      polled_.push_back(name);
    }
  }
}

bool NodeBoard::ready(const std::vector<pollfd>& fds, uint64_t now) {
  bool changed = false;
  bool look = !scanned_ || now >= wakeAt();
  if (first_ < fds.size() && fds[first_].revents != 0) {
    char events[4096];
    // The events' contents do not matter, as a full rescan follows. They are read until the
    // non-blocking descriptor is empty, or the next poll would return at once.
    while (read(inotify_, events, sizeof events) > 0) {
    }
    look = true;
  }
  // With two descriptors of the caller in front, first_ is 2, inotify is fds[2] and polled_[0] is
  // fds[3].
  for (std::size_t i = 0; i < polled_.size() && first_ + 1 + i < fds.size(); ++i) {
    auto found = nodes_.find(polled_[i]);
    if (fds[first_ + 1 + i].revents != 0 && found != nodes_.end())
      changed = readNode(found->second) || changed;
  }
  // Rescanning comes last, as it may open new connections that the polled results do not belong
  // to.
  if (look)
    changed = rescan(now) || changed;
  return changed;
}

// A door that let the watcher go (its end, or too many watchers) is asked again at the
// next look; one gone from the directory is gone from the list.
bool NodeBoard::rescan(uint64_t now) {
  scanned_ = true;
  lastScan_ = now;
  bool changed = false;
  const std::set<std::string> names = socketsIn(directory_);
  for (auto it = nodes_.begin(); it != nodes_.end();) {
    if (names.count(it->first) == 0) {
      if (it->second.fd >= 0)
        close(it->second.fd);
      // A node without a status was not shown, so its going changes nothing in the list.
      changed = changed || it->second.status.has_value();
      it = nodes_.erase(it);
    } else {
      ++it;
    }
  }
  for (const std::string& name : names) {
    Node& node = nodes_[name];
    node.path = directory_ + "/" + name;
    if (node.fd >= 0)
      continue;
    node.fd = connectToDoor(node.path);
    if (node.fd >= 0 && !attach::sendMessage(node.fd, attach::kWatch, {})) {
      close(node.fd);
      node.fd = -1;
    }
    // The door's first status may be here already; if not, the next poll brings it.
    if (node.fd >= 0)
      changed = readNode(node) || changed;
  }
  return changed;
}

bool NodeBoard::readNode(Node& node) {
  bool changed = false;
  // The type byte and the largest body.
  char buffer[attach::kMaxBody + 1];
  for (;;) {
    const ssize_t n = recv(node.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      return changed;
    // The door closed or the connection failed. With fd at -1 it is left out of watch() until a
    // rescan connects again.
    if (n <= 0) {
      close(node.fd);
      node.fd = -1;
      changed = changed || node.status.has_value();
      node.status.reset();
      return changed;
    }
    // A refusal ("in use") comes before a watcher is taken in; only a status counts.
    if (buffer[0] == attach::kStatus) {
      auto status = attach::decodeNodeStatus(std::string_view(buffer + 1, n - 1));
      // A status equal to the last one is no change, which spares the caller a redraw; one that
      // cannot be decoded leaves the last in place.
      if (status && status != node.status) {
        node.status = std::move(status);
        changed = true;
      }
    }
  }
}

} // namespace lnx::desk
