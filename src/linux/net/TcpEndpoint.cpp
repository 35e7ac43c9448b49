/*
 * Opens listening, accepted and outgoing TCP sockets and hands them over as plain descriptors.
 * Listening and connecting resolve the host to a list of addresses and try them in order until one
 * works; the exception reports only the last failure. Accepting uses up the listening socket, so
 * its port must be asked for before that. Accepting and connecting both wait in one poll helper,
 * which an interrupt descriptor can end.
 */
#include "linux/net/TcpEndpoint.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lnx {
namespace {

// A colon in the host marks an IPv6 literal, which needs brackets to keep the port apart: "::1"
// with port 23 gives "[::1]:23".
std::string addressText(const std::string& host, uint16_t port) {
  bool ipv6 = host.find(':') != std::string::npos;
  return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

// The error comes as a value because errno may have changed by the time the message is built.
std::runtime_error socketError(const std::string& what, const std::string& address, int error) {
  return std::runtime_error(what + " " + address + ": " + std::strerror(error));
}

using AddressList = std::unique_ptr<addrinfo, decltype(&freeaddrinfo)>;

AddressList resolve(const std::string& host, uint16_t port, bool passive) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // The service is always digits, so no service name is looked up.
  hints.ai_flags = AI_NUMERICSERV | (passive ? AI_PASSIVE : 0);
  addrinfo* found = nullptr;
  std::string service = std::to_string(port);
  int status = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (status != 0) {
    throw std::runtime_error("cannot resolve " + addressText(host, port) + ": " +
                             gai_strerror(status));
  }
  // The list frees itself when the caller returns or throws.
  return AddressList(found, &freeaddrinfo);
}

// Waits for fd to be ready for events; throws LineWaitInterrupted when interruptFd is first.
void waitFor(int fd, short events, int interruptFd) {
  pollfd watch[2] = {{fd, events, 0}, {interruptFd, POLLIN, 0}};
  for (;;) {
    int ready = poll(watch, interruptFd >= 0 ? 2 : 1, -1);
    if (ready < 0 && errno == EINTR) {
      // A signal handler cut the wait short; nothing has been decided yet, so wait again.
      continue;
    }
    if (ready < 0) {
      throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
    }
    // Looked at first, so the interrupt wins when both descriptors are ready. An error or hang-up
    // on it counts as well.
    if (interruptFd >= 0 && watch[1].revents != 0) {
      throw LineWaitInterrupted();
    }
    // An error or hang-up also ends the wait; the caller learns the outcome from its next socket
    // call.
    if (watch[0].revents != 0) {
      return;
    }
  }
}

// Any other address family leaves the host empty and the port 0, giving ":0".
std::string peerText(const sockaddr_storage& address) {
  char host[INET6_ADDRSTRLEN] = {};
  uint16_t port = 0;
  if (address.ss_family == AF_INET) {
    const auto& in = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &in.sin_addr, host, sizeof host);
    port = ntohs(in.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &in6.sin6_addr, host, sizeof host);
    port = ntohs(in6.sin6_port);
  }
  return addressText(host, port);
}

// Typed characters go out at once, not after Nagle's wait for an acknowledgement.
void sendPromptly(int fd) {
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

} // namespace

int listenOn(const std::string& host, uint16_t port) {
  AddressList addresses = resolve(host, port, true);
  int lastError = 0;
  for (addrinfo* at = addresses.get(); at != nullptr; at = at->ai_next) {
    int fd = socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol);
    if (fd < 0) {
      lastError = errno;
      continue;
    }
    int on = 1;
    // Lets the port be bound again while connections of an earlier run linger in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, at->ai_addr, at->ai_addrlen) == 0 && listen(fd, 1) == 0) {
      return fd;
    }
    // Saved before close(), which may overwrite errno.
    lastError = errno;
    close(fd);
  }
  throw socketError("cannot listen on", addressText(host, port), lastError);
}

// Tells which port the kernel picked when the socket was bound to port 0; 0 means the query
// failed.
uint16_t localPort(int socketFd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getsockname(socketFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return 0;
  }
  if (address.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  }
  return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
}

int acceptOne(int listenFd, int interruptFd, std::string* peer) {
  // Closes the listening socket on return and on a throw alike, so the caller must not use or
  // close it afterwards.
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{listenFd};
  for (;;) {
    waitFor(listenFd, POLLIN, interruptFd);
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    int fd = accept4(listenFd, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
    if (fd >= 0) {
      sendPromptly(fd);
      if (peer != nullptr) {
        *peer = peerText(address);
      }
      return fd;
    }
    // A caller who left before the answer is no reason to stop answering.
    if (errno != EINTR && errno != ECONNABORTED && errno != EAGAIN && errno != EPROTO) {
      throw std::runtime_error(std::string("cannot accept a caller: ") + std::strerror(errno));
    }
  }
}

int connectTo(const std::string& host, uint16_t port, int interruptFd) {
  AddressList addresses = resolve(host, port, false);
  int lastError = 0;
  for (addrinfo* at = addresses.get(); at != nullptr; at = at->ai_next) {
    // Non-blocking, so connect() returns at once and the wait can be interrupted. The descriptor
    // is still non-blocking when the caller gets it.
    int fd = socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, at->ai_protocol);
    if (fd < 0) {
      lastError = errno;
      continue;
    }
    int status = connect(fd, at->ai_addr, at->ai_addrlen) == 0 ? 0 : errno;
    if (status == EINPROGRESS) {
      try {
        waitFor(fd, POLLOUT, interruptFd);
      } catch (...) {
        // An interrupt ends the whole attempt: no further address is tried.
        close(fd);
        throw;
      }
      // Writable only means the attempt is over; SO_ERROR says how. A refused connection puts
      // ECONNREFUSED in status, and the loop moves on to the next address.
      socklen_t length = sizeof status;
      getsockopt(fd, SOL_SOCKET, SO_ERROR, &status, &length);
    }
    if (status == 0) {
      sendPromptly(fd);
      return fd;
    }
    lastError = status;
    close(fd);
  }
  throw socketError("cannot connect to", addressText(host, port), lastError);
}

} // namespace lnx
