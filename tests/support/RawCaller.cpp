/*
 * Opens one TCP connection to a loopback port, writes to it and appends what it reads to received,
 * which nothing here clears, so text that arrived during an earlier wait satisfies a later
 * receiveUntil without another read.
 */
#include "support/RawCaller.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/LinePeer.h"
#include "support/Tmux.h"

namespace e2e {

bool RawCaller::connectTo(uint16_t port) {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

void RawCaller::hangUp() {
  if (fd_ >= 0)
    close(fd_);
  // Back to -1, so the destructor's own call after an explicit hangUp closes nothing twice.
  fd_ = -1;
}

void RawCaller::send(const std::string& bytes) { linetest::writeAll(fd_, bytes); }

bool RawCaller::receiveUntil(const std::string& text) {
  while (received.find(text) == std::string::npos) {
    const std::string more = linetest::readSome(fd_);
    if (more.empty())
      return false;
    received += more;
  }
  return true;
}

bool RawCaller::receiveToEnd() {
  // At most 1000 reads of up to 4096 bytes, so a peer that keeps sending ends in false, not an
  // endless loop.
  for (int reads = 0; reads < 1000; ++reads) {
    char buffer[4096];
    pollfd ready{fd_, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(kWaitBound.count())) <= 0)
      return false;
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    // A read error, such as a connection reset, counts as the end too.
    if (n <= 0)
      return true;
    received.append(buffer, static_cast<size_t>(n));
  }
  return false;
}

} // namespace e2e
