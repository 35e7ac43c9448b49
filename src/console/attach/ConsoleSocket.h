// The listening end of the attachable console: a Unix socket (SOCK_SEQPACKET) at the
// path the sysop gave, mode 0600, in a directory that belongs to the door's user and
// that no one else can write, so that only that user can reach the sysop's keyboard. The
// directory is reached without following a link another user owns, and held open: the
// socket is made, replaced and removed in it. Beside the socket, ".NAME.owner" names the
// door serving on it (see linux/os/ProcessOwner.h), so that the next door on the same path
// can tell a killed door's socket from a live one's without connecting to it.
#pragma once
#include <sys/types.h>

#include <string>

namespace lnx {

class ConsoleSocket {
 public:
  // Creates the directory (mode 0700) when it is missing; a socket left behind by a door
  // that died (its owner gone, or with no owner named nobody answering) is replaced with
  // its record, one another door still serves is not. Throws
  // std::runtime_error saying what is wrong.
  explicit ConsoleSocket(std::string path);
  // Closes the socket and removes its path and record, when the path still is this socket.
  ~ConsoleSocket();
  ConsoleSocket(const ConsoleSocket&) = delete;
  ConsoleSocket& operator=(const ConsoleSocket&) = delete;

  int descriptor() const { return fd_; }
  const std::string& path() const { return path_; }

 private:
  void serve();

  std::string path_;
  std::string name_;   // the socket's name in its directory
  int directory_ = -1; // the directory, opened as checked
  int fd_ = -1;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

// The socket path for a channel: "%n" stands for the channel number, "%%" for "%".
std::string consoleSocketPath(const std::string& pattern, int channel);

} // namespace lnx
