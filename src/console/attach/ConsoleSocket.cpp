#include "console/attach/ConsoleSocket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "linux/os/ProcessOwner.h"

namespace lnx {
namespace {

constexpr int kBacklog = 4;

[[noreturn]] void fail(const std::string& message) { throw std::runtime_error(message); }

std::string errorText() { return std::strerror(errno); }

std::string directoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path's names, last first, to be taken from the back.
void pushComponents(const std::string& path, std::vector<std::string>& left) {
  std::size_t end = path.size();
  while (end > 0) {
    const auto slash = path.rfind('/', end - 1);
    const std::size_t begin = slash == std::string::npos ? 0 : slash + 1;
    if (end > begin)
      left.push_back(path.substr(begin, end - begin));
    if (slash == std::string::npos)
      break;
    end = slash;
  }
}

int openRoot(const std::string& path) {
  const int fd =
      open(!path.empty() && path[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    fail("cannot open " + path + ": " + errorText());
  return fd;
}

// Only the last directory is made: every missing one is named.
[[noreturn]] void failMissing(const std::string& directory, std::string walked,
                              std::vector<std::string> left) {
  std::string missing = walked;
  while (!left.empty()) {
    walked += "/" + left.back();
    left.pop_back();
    missing += (left.empty() ? " and " : ", ") + walked;
  }
  fail("the console's directory " + directory + " cannot be made: " + missing +
       " are missing, and the door makes only the last: make them (mkdir -p -m 0700 " + walked +
       ")");
}

// The directory, reached one name at a time: a link is followed only when the door's user
// or root owns it, since another user could turn theirs to a directory of their own
// between the check and the bind. A missing last name is made (mode 0700).
int openDirectory(const std::string& directory) {
  constexpr int kMostLinks = 40; // as the kernel follows
  std::vector<std::string> left;
  pushComponents(directory, left);
  int at = openRoot(directory);
  std::string walked = !directory.empty() && directory[0] == '/' ? "/" : "";
  int links = 0;
  try {
    while (!left.empty()) {
      const std::string name = left.back();
      left.pop_back();
      if (name == ".")
        continue;
      walked += (walked.empty() || walked.back() == '/' ? "" : "/") + name;
      struct stat info {};
      if (fstatat(at, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT && !left.empty())
          failMissing(directory, walked, left);
        if (errno != ENOENT || mkdirat(at, name.c_str(), 0700) != 0 ||
            fstatat(at, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
          fail("cannot make the console's directory " + directory + ": " + errorText());
      }
      if (S_ISLNK(info.st_mode)) {
        if (info.st_uid != geteuid() && info.st_uid != 0)
          fail("the console's directory " + directory + ": \"" + name +
               "\" on the way is a link another user owns (uid " + std::to_string(info.st_uid) +
               "); name a directory of the door's user itself");
        std::string target(PATH_MAX, '\0');
        const ssize_t size = readlinkat(at, name.c_str(), target.data(), target.size());
        if (size <= 0 || ++links > kMostLinks)
          fail("the console's directory " + directory + ": cannot follow the link \"" + name +
               "\"");
        target.resize(static_cast<std::size_t>(size));
        pushComponents(target, left);
        walked = walked.substr(0, walked.size() - name.size());
        if (target[0] == '/') {
          walked = "/";
          close(std::exchange(at, -1));
          at = openRoot(target);
        }
        continue;
      }
      if (!S_ISDIR(info.st_mode))
        fail("the console's directory " + directory + " is not a directory");
      const int next = openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (next < 0)
        fail("cannot open the console's directory " + directory + ": " + errorText());
      close(std::exchange(at, next));
    }
  } catch (...) {
    if (at >= 0)
      close(at);
    throw;
  }
  return at;
}

// Only the door's user may create, replace or reach a socket in the directory.
void checkDirectory(int fd, const std::string& directory) {
  struct stat info {};
  if (fstat(fd, &info) != 0)
    fail("cannot check the console's directory " + directory + ": " + errorText());
  if (info.st_uid != geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    fail("the console's directory " + directory +
         " must belong to the door's user and be writable by no one else");
}

// The socket's name in the directory the door opened, through /proc, so the bind and
// the probe land there whatever the path's names lead to by then; the path itself where
// /proc is not mounted or the name would be too long.
std::string pathWithin(int directory, const std::string& name, const std::string& path) {
  const std::string within = "/proc/self/fd/" + std::to_string(directory) + "/" + name;
  if (within.size() >= sizeof(sockaddr_un::sun_path) || access("/proc/self/fd", X_OK) != 0)
    return path;
  return within;
}

sockaddr_un addressFor(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path)
    fail("the console's socket path \"" + path + "\" is empty or too long");
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// The file beside the socket naming the door that serves on it: ".NAME.owner".
std::string ownerFileName(const std::string& name) { return "." + name + ".owner"; }

std::string ownerRecordAt(int directory, const std::string& name) {
  constexpr std::size_t kLongestRecord = 256;
  const int fd = openat(directory, ownerFileName(name).c_str(),
                        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return {};
  struct stat info {};
  std::string record(kLongestRecord, '\0');
  ssize_t count = -1;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid())
    count = read(fd, record.data(), record.size());
  close(fd);
  record.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
  return record;
}

// Names this process as the socket's owner: written aside and renamed over the record, so
// a door reading it finds a whole one, and a link put in its place is replaced, not
// followed.
void recordOwner(int directory, const std::string& name) {
  const std::string record = ownerRecordOfThisProcess();
  if (record.empty())
    return; // no /proc: a later door asks the socket itself
  const std::string aside = ownerFileName(name) + "." + std::to_string(getpid());
  unlinkat(directory, aside.c_str(), 0);
  const int fd =
      openat(directory, aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0)
    return;
  const bool written =
      write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
  close(fd);
  if (!written || renameat(directory, aside.c_str(), directory, ownerFileName(name).c_str()) != 0)
    unlinkat(directory, aside.c_str(), 0);
}

// Whether anyone answers on the socket; throws when that cannot be told.
bool answers(const std::string& path, const sockaddr_un& address) {
  const int probe = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (probe < 0)
    fail("cannot make a socket: " + errorText());
  const bool answered =
      connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  const int error = errno;
  close(probe);
  if (!answered && error != ECONNREFUSED)
    fail("cannot check the socket " + path + ": " + std::strerror(error));
  return answered;
}

// A socket at the path whose door is gone was left by a door that was killed: its record
// says so, or, with no record to go by, nobody answers on it. A door the record says still
// runs is not asked (a connection would look like a sysop to it).
void removeStaleSocket(int directory, const std::string& name, const std::string& path,
                       const sockaddr_un& address) {
  const OwnerState owner = ownerStateOf(ownerRecordAt(directory, name));
  struct stat info {};
  if (fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (owner == OwnerState::Gone)
      unlinkat(directory, ownerFileName(name).c_str(), 0);
    return;
  }
  if (!S_ISSOCK(info.st_mode))
    fail(path + " exists and is not a socket");
  if (owner == OwnerState::Running || (owner == OwnerState::Unknown && answers(path, address)))
    fail("another door serves its console on " + path);
  unlinkat(directory, name.c_str(), 0);
  unlinkat(directory, ownerFileName(name).c_str(), 0);
}

} // namespace

std::string consoleSocketPath(const std::string& pattern, int channel) {
  std::string path;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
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
  addressFor(path_);
  name_ = baseNameOf(path_);
  directory_ = openDirectory(directoryOf(path_));
  try {
    serve();
  } catch (...) {
    close(directory_);
    throw;
  }
}

void ConsoleSocket::serve() {
  checkDirectory(directory_, directoryOf(path_));
  const sockaddr_un address = addressFor(pathWithin(directory_, name_, path_));
  removeStaleSocket(directory_, name_, path_, address);
  fd_ = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd_ < 0)
    fail("cannot make a socket: " + errorText());
  // The mode is set by the umask at bind(): a chmod afterwards would leave a moment in
  // which the socket is open to others.
  const mode_t previous = umask(0177);
  const int bound = bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  const int error = errno;
  umask(previous);
  struct stat info {};
  if (bound != 0 || fstatat(directory_, name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
      listen(fd_, kBacklog) != 0) {
    const std::string why = std::strerror(bound != 0 ? error : errno);
    if (bound == 0)
      unlinkat(directory_, name_.c_str(), 0);
    close(fd_);
    fail("cannot serve the console on " + path_ + ": " + why);
  }
  device_ = info.st_dev;
  inode_ = info.st_ino;
  recordOwner(directory_, name_);
}

ConsoleSocket::~ConsoleSocket() {
  struct stat info {};
  if (fstatat(directory_, name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
      info.st_dev == device_ && info.st_ino == inode_) {
    unlinkat(directory_, name_.c_str(), 0);
    unlinkat(directory_, ownerFileName(name_).c_str(), 0);
  }
  close(fd_);
  close(directory_);
}

} // namespace lnx
