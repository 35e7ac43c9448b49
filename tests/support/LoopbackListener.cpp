/*
 * Opens a loopback TCP listener for a test and accepts a connection on it within the shared bound.
 */
#include "support/LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/LinePeer.h"
#include "support/Tmux.h"

namespace e2e {

int listenOnLoopback(uint16_t& port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 1) != 0) {
    if (fd >= 0)
      close(fd);
    return -1;
  }
  // The zeroed address asked for port 0, so the kernel chose one; getsockname reads it back.
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

int acceptWithin(int listener) {
  // A listener polls readable once a connection is pending, so accept4 is called only then.
  if (!linetest::readable(listener, static_cast<int>(kWaitBound.count())))
    return -1;
  return accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

} // namespace e2e
