/*
 * Creates, guards and removes the Unix socket the console is served on. The constructor checks the
 * path's length, then the directory, then clears a dead socket, and only then binds and listens; a
 * failure at any step throws. The device and inode noted after bind() let the destructor recognise
 * its own socket.
 */
#include "linux/console/ConsoleSocket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace lnx {
namespace {

constexpr int kBacklog = 4;

[[noreturn]] void fail(const std::string& message) { throw std::runtime_error(message); }

std::string errorText() { return std::strerror(errno); }

std::string directoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  // "/a" gives "/", "run/a" gives "run", and a bare "a" gives ".".
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Only the door's user may create, replace or reach a socket in the directory.
void checkDirectory(const std::string& directory) {
  struct stat info {};
  if (stat(directory.c_str(), &info) != 0) {
    // Only the last directory level is created; a missing parent makes mkdir() fail, and that is
    // reported.
    if (errno != ENOENT || mkdir(directory.c_str(), 0700) != 0 ||
        stat(directory.c_str(), &info) != 0)
      fail("cannot make the console's directory " + directory + ": " + errorText());
  }
  if (!S_ISDIR(info.st_mode))
    fail("the console's directory " + directory + " is not a directory");
  if (info.st_uid != geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    fail("the console's directory " + directory +
         " must belong to the door's user and be writable by no one else");
}

sockaddr_un addressFor(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path must also hold the terminating NUL, so a path as long as the array is already too
  // long.
  if (path.empty() || path.size() >= sizeof address.sun_path)
    fail("the console's socket path \"" + path + "\" is empty or too long");
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// A socket at the path that nobody answers on was left by a door that died.
void removeStaleSocket(const std::string& path, const sockaddr_un& address) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0)
    return;
  if (!S_ISSOCK(info.st_mode))
    fail(path + " exists and is not a socket");
  // The probe has the listener's socket type, since connecting with another type fails differently
  // from a refusal.
  const int probe = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (probe < 0)
    fail("cannot make a socket: " + errorText());
  const bool answered =
      connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  // Saved because close() may overwrite errno, which decides below whether the socket is dead.
  const int error = errno;
  close(probe);
  if (answered)
    fail("another door serves its console on " + path);
  // Only a refusal proves that nobody listens; after any other error the socket is left in place.
  if (error != ECONNREFUSED)
    fail("cannot check the socket " + path + ": " + std::strerror(error));
  unlink(path.c_str());
}

} // namespace

std::string consoleSocketPath(const std::string& pattern, int channel) {
  std::string path;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // With channel 3, "c%n" becomes "c3" and "%%n" becomes "%n"; a '%' before anything else, or at
    // the end, is kept.
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 'n') {
      path += std::to_string(channel);
      ++i;
    } else if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == '%') {
      path += '%';
      ++i;
    } else {
      path += pattern[i];
    }
  }
  return path;
}

ConsoleSocket::ConsoleSocket(std::string path) : path_(std::move(path)) {
  const sockaddr_un address = addressFor(path_);
  checkDirectory(directoryOf(path_));
  removeStaleSocket(path_, address);
  fd_ = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd_ < 0)
    fail("cannot make a socket: " + errorText());
  // The mode is set by the umask at bind(): a chmod afterwards would leave a moment in
  // which the socket is open to others.
  const mode_t previous = umask(0177);
  // The mask 0177 leaves mode 0600. The umask belongs to the whole process, so it is put back
  // right after.
  const int bound = bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  const int error = errno;
  umask(previous);
  struct stat info {};
  if (bound != 0 || lstat(path_.c_str(), &info) != 0 || listen(fd_, kBacklog) != 0) {
    // Read before unlink() and close() can change errno. The destructor does not run when the
    // constructor throws, so cleanup happens here.
    const std::string why = std::strerror(bound != 0 ? error : errno);
    if (bound == 0)
      unlink(path_.c_str());
    close(fd_);
    fail("cannot serve the console on " + path_ + ": " + why);
  }
  device_ = info.st_dev;
  inode_ = info.st_ino;
}

ConsoleSocket::~ConsoleSocket() {
  struct stat info {};
  // Another socket may have taken the path since; a different device or inode means it is not ours
  // to remove.
  if (lstat(path_.c_str(), &info) == 0 && info.st_dev == device_ && info.st_ino == inode_)
    unlink(path_.c_str());
  close(fd_);
}

} // namespace lnx
