#include "app/desk/ConsoleConnection.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/attach/ConsoleConnect.h"

namespace lnx::desk {

int connectToDoor(const std::string& path) {
  const int fd = connectToConsole(path, true);
  if (fd < 0)
    return -1;
  ucred peer{};
  socklen_t length = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
      (peer.uid != geteuid() && peer.uid != 0)) {
    close(fd);
    errno = EPERM;
    return -1;
  }
  return fd;
}

bool sendToDoor(int fd, char kind, std::string_view body) {
  std::string message(1, kind);
  message += body;
  ssize_t n = -1;
  do {
    n = ::send(fd, message.data(), message.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(message.size());
}

} // namespace lnx::desk
