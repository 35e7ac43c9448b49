/*
 * Connects to a console socket and asks the kernel which user is at the other end before handing
 * the descriptor over.
 */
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
    // Set after close(), which may change errno itself.
    errno = EPERM;
    return -1;
  }
  return fd;
}

} // namespace lnx::desk
