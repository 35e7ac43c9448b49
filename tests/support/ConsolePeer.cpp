/*
 * Connects to a console's Unix packet socket and takes one message per call, so a test can play
 * the sysop's end.
 */
#include "support/ConsolePeer.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "console/attach/AttachProtocol.h"

namespace e2e {

int connectToConsole(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address starts zeroed and one byte is held back, so the path ends in a zero.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

std::string receiveMessage(int fd, Millis bound) {
  pollfd ready{fd, POLLIN, 0};
  if (poll(&ready, 1, static_cast<int>(bound.count())) <= 0)
    return {};
  char buffer[3 * lnx::attach::kMaxBody];
  // On SOCK_SEQPACKET one recv takes one message, never parts of two.
  const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

} // namespace e2e
