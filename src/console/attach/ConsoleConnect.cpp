/*
 * Opens a Unix socket connection to a path, leaving the reason for a failure in errno.
 */
#include "console/attach/ConsoleConnect.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lnx {

int connectToConsole(const std::string& path, bool nonBlocking) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path that fills sun_path leaves no room for the closing zero copied below.
  if (path.empty() || path.size() >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd =
      socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
  if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // close() may overwrite the errno that connect() set.
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

} // namespace lnx
