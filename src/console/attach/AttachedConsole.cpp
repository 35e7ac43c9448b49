#include "console/attach/AttachedConsole.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "console/attach/AttachProtocol.h"

namespace lnx {
namespace {

constexpr std::size_t kMaxRefused = 8;
// What the console reads of a client at its end, so that the close does not turn into a
// reset: a client that still floods then loses the farewell, not the door its time.
constexpr std::size_t kMessagesReadAtTheEnd = 64;
constexpr uint64_t kMicrosecondsPerMs = 1000;

bool sameUser(int fd) {
  ucred peer{};
  socklen_t length = sizeof peer;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == geteuid();
}

} // namespace

AttachedConsole::AttachedConsole(const std::string& path, int channel, KeySink& keys, Now now)
    : socket_(path), channel_(channel), keys_(keys), now_(std::move(now)) {}

AttachedConsole::~AttachedConsole() {
  drop();
  closeRefused();
  for (int fd : watchers_)
    close(fd);
}

// The sysop's connection is watched at a fixed place after the listening socket, closed
// (-1, which poll() passes over) or not.
void AttachedConsole::watch(PollSet& set) {
  std::vector<pollfd>& fds = set.descriptors();
  pollIndex_ = fds.size();
  fds.push_back({socket_.descriptor(), POLLIN, 0});
  fds.push_back({client_, static_cast<short>(queueHasRoom() ? POLLIN : 0), 0});
  for (int fd : refused_)
    fds.push_back({fd, POLLIN, 0});
  for (int fd : watchers_)
    fds.push_back({fd, POLLIN, 0});
  pollCount_ = 2 + refused_.size() + watchers_.size();
  publishStatus();
}

void AttachedConsole::ready(const PollSet& set) {
  takeInput(set.descriptors());
  letSilentPeerGo();
  handOverKeys();
  publishStatus();
}

std::optional<uint64_t> AttachedConsole::wakeAtMicroseconds() {
  if (client_ < 0 || sizeKnown_)
    return std::nullopt;
  return acceptedAt_ + kGreetingTimeoutMs * kMicrosecondsPerMs;
}

void AttachedConsole::letSilentPeerGo() {
  const std::optional<uint64_t> due = wakeAtMicroseconds();
  if (!due || now_() < *due)
    return;
  attach::sendMessage(client_, attach::kFarewell, "no screen was asked for in time");
  drop();
}

// The keyboard is given more only once it has taken what it was given.
void AttachedConsole::handOverKeys() {
  if (queued_.empty() || keys_.holdsKeys())
    return;
  const std::size_t count = std::min(queued_.size(), kKeysPerHandOver);
  const std::string keys = queued_.substr(0, count);
  queued_.erase(0, count);
  keys_.typed(keys);
}

void AttachedConsole::takeInput(const std::vector<pollfd>& fds) {
  if (pollCount_ == 0 || fds.size() < pollIndex_ + pollCount_)
    return;
  const pollfd& listening = fds[pollIndex_];
  const pollfd& client = fds[pollIndex_ + 1];
  pollCount_ = 0;
  const int before = client_;
  readWatchers(pollIndex_ + 2 + refused_.size(), fds);
  readRefused(pollIndex_ + 2, fds);
  for (int fd : std::exchange(promoted_, {}))
    watchFrom(fd);
  if (listening.revents != 0)
    acceptWaiting();
  if (client_ >= 0 && client_ == before && client.fd == client_ && client.revents != 0)
    readClient();
}

void AttachedConsole::acceptWaiting() {
  for (;;) {
    const int fd = accept4(socket_.descriptor(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0)
      return;
    if (finished_ || !sameUser(fd)) {
      refuse(fd, "the console of node " + std::to_string(channel_) + " is not open to you");
    } else if (client_ >= 0) {
      refuse(fd, "the console of node " + std::to_string(channel_) +
                     " is in use: another sysop is attached");
    } else {
      client_ = fd;
      acceptedAt_ = now_();
      sizeKnown_ = false;
      wantsFrame_ = false;
      // A sysop has most likely sent the redraw request already, a watcher its wish to
      // watch, which frees the place for the next peer.
      readClient();
    }
  }
}

void AttachedConsole::refuse(int fd, const std::string& why) {
  attach::sendMessage(fd, attach::kFarewell, why);
  if (refused_.size() >= kMaxRefused) {
    close(refused_.front());
    refused_.erase(refused_.begin());
  }
  refused_.push_back(fd);
}

// What a refused peer sends is dropped; its end closed, ours is closed too. One that asks
// to watch is taken in as a watcher after the look.
void AttachedConsole::readRefused(std::size_t first, const std::vector<pollfd>& fds) {
  std::vector<int> closed;
  for (std::size_t i = first; i < fds.size() && i < pollIndex_ + 2 + refused_.size(); ++i) {
    if (fds[i].revents == 0)
      continue;
    char buffer[kReceiveLimit];
    ssize_t n = 0;
    for (std::size_t read = 0; read < kMessagesPerLook;) {
      n = recv(fds[i].fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n > 0 && buffer[0] == attach::kWatch) {
        promoted_.push_back(fds[i].fd);
        break;
      }
      if (n > 0)
        ++read;
      else if (n == 0 || errno != EINTR)
        break;
    }
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
      closed.push_back(fds[i].fd);
  }
  for (int fd : closed)
    close(fd);
  for (int fd : promoted_)
    closed.push_back(fd);
  for (int fd : closed)
    refused_.erase(std::remove(refused_.begin(), refused_.end(), fd), refused_.end());
}

// A watcher only listens: what it sends is dropped, and its close ends it.
void AttachedConsole::readWatchers(std::size_t first, const std::vector<pollfd>& fds) {
  std::vector<int> closed;
  for (std::size_t i = first; i < fds.size() && i < first + watchers_.size(); ++i) {
    if (fds[i].revents == 0)
      continue;
    char buffer[kReceiveLimit];
    ssize_t n = 0;
    for (std::size_t read = 0; read < kMessagesPerLook; ++read) {
      n = recv(fds[i].fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n <= 0)
        break;
    }
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
      closed.push_back(fds[i].fd);
  }
  for (int fd : closed) {
    close(fd);
    watchers_.erase(std::remove(watchers_.begin(), watchers_.end(), fd), watchers_.end());
  }
}

void AttachedConsole::watchFrom(int fd) {
  if (finished_ || watchers_.size() >= kMaxWatchers) {
    refuse(fd, "the console of node " + std::to_string(channel_) + " has enough watchers");
    return;
  }
  if (watchers_.empty() && status_)
    lastStatus_ = statusBody();
  watchers_.push_back(fd);
  if (!sendStatus(fd)) {
    close(fd);
    watchers_.pop_back();
  }
}

std::string AttachedConsole::statusBody() {
  attach::NodeStatus status = status_();
  status.sysopAttached = attached();
  return attach::encodeNodeStatus(status);
}

bool AttachedConsole::sendStatus(int fd) {
  return lastStatus_.empty() || attach::sendMessage(fd, attach::kStatus, lastStatus_);
}

// Sent when it changed; a watcher that does not take it (gone, or reading nothing for
// so long that its socket is full) is let go.
// Made only while the desk watches: a watcher that comes is told the status as it is then.
void AttachedConsole::publishStatus() {
  if (!status_ || watchers_.empty())
    return;
  std::string body = statusBody();
  if (body == lastStatus_)
    return;
  lastStatus_ = std::move(body);
  std::vector<int> kept;
  for (int fd : watchers_) {
    if (sendStatus(fd))
      kept.push_back(fd);
    else
      close(fd);
  }
  watchers_ = std::move(kept);
}

void AttachedConsole::closeRefused() {
  for (int fd : refused_)
    close(fd);
  refused_.clear();
}

// A few messages a look, and only while the queue has room for one more.
void AttachedConsole::readClient() {
  char buffer[kReceiveLimit];
  for (std::size_t read = 0; read < kMessagesPerLook && client_ >= 0 && queueHasRoom();) {
    const ssize_t n = recv(client_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      takeMessage(std::string_view(buffer, static_cast<std::size_t>(n)));
      ++read;
      continue;
    }
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      return;
    drop(); // the sysop detached (or the client died)
    return;
  }
}

void AttachedConsole::takeMessage(std::string_view message) {
  const std::string_view body = message.substr(1);
  if (message.front() == attach::kWatch && !sizeKnown_) {
    const int fd = std::exchange(client_, -1);
    publishStatus();
    watchFrom(fd);
  } else if (message.front() == attach::kKeys && sizeKnown_) {
    queued_ += body;
  } else if (message.front() == attach::kRedraw) {
    size_ = attach::redrawSize(body);
    sizeKnown_ = true;
    everAttached_ = true;
    renderer_.emplace(-1);
    wantsFrame_ = true;
  }
}

// Keys still queued stay: a sysop's last keys (ESC, then detaching) reach the door.
void AttachedConsole::drop() {
  if (client_ >= 0)
    close(client_);
  client_ = -1;
  renderer_.reset();
  sizeKnown_ = false;
  wantsFrame_ = false;
}

bool AttachedConsole::send(char kind, std::string_view body) {
  do {
    const std::string_view part = body.substr(0, attach::kMaxBody);
    body.remove_prefix(part.size());
    if (!attach::sendMessage(client_, kind, part)) {
      if (errno != EAGAIN && errno != EWOULDBLOCK) {
        drop();
        return false;
      }
      // A client that stopped reading gets the whole screen again once it reads.
      renderer_.emplace(-1);
      wantsFrame_ = true;
      return false;
    }
  } while (!body.empty());
  return true;
}

void AttachedConsole::render(const ConsoleScreen& screen, const std::string& status) {
  if (client_ < 0 || !sizeKnown_ || !renderer_)
    return;
  wantsFrame_ = false;
  renderer_->setStatusLine(status);
  const std::string frame = renderer_->frame(screen, size_);
  if (!frame.empty())
    send(attach::kScreen, frame);
}

void AttachedConsole::finish(const ConsoleScreen& screen) {
  if (finished_)
    return;
  finished_ = true;
  if (client_ >= 0 && sizeKnown_ && renderer_) {
    const std::string frame = renderer_->frame(screen, size_);
    if (send(attach::kScreen, frame + renderer_->finishing(screen)) && client_ >= 0)
      send(attach::kFarewell, farewell_);
  }
  // Keys still unread would turn the close into a reset, which loses the farewell.
  if (client_ >= 0) {
    char buffer[kReceiveLimit];
    for (std::size_t read = 0;
         read < kMessagesReadAtTheEnd && recv(client_, buffer, sizeof buffer, MSG_DONTWAIT) > 0;
         ++read) {
    }
  }
  drop();
  closeRefused();
}

} // namespace lnx
