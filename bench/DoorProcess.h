#pragma once
// The real door as a child process for the end-to-end benchmarks: a BBS directory made
// with the fixture library, the door on its own pty (the sysop's terminal, drained by a
// thread as a terminal would read it), its COM1 on a loopback listener, and its resource
// use taken when it ends.
#include <arpa/inet.h>
#include <fcntl.h>
#include <limits.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "fixture/DemoBbs.h"

namespace bench {

namespace fs = std::filesystem;

// gm_dt10 beside this program in the build directory, or $GM_DT10.
inline std::string doorBinary() {
  if (const char* given = std::getenv("GM_DT10"))
    return given;
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0)
    throw std::runtime_error("cannot find this program");
  self[length] = '\0';
  return (fs::path(self).parent_path() / "gm_dt10").string();
}

// The demo BBS, logged on now, in a directory of its own.
inline fs::path makeBbs() {
  std::string pattern = (fs::temp_directory_path() / "gm_dt10_bench_XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("mkdtemp failed");
  fixture::writeDemoBbs(pattern, false);
  return pattern;
}

using Clock = std::chrono::steady_clock;

inline bool readable(int fd, int timeoutMs) {
  pollfd watch{fd, POLLIN, 0};
  return poll(&watch, 1, timeoutMs) > 0;
}

// A child on a pty of its own, 80x25, whose terminal output is read and dropped, or read
// by the bench itself (readByBench: the pty's master is the bench's to read and write).
class PtyChild {
 public:
  PtyChild(const std::vector<std::string>& argv, const fs::path& directory,
           bool readByBench = false) {
    int errors[2];
    if (pipe2(errors, O_CLOEXEC) != 0)
      throw std::runtime_error("pipe failed");
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0)
      throw std::runtime_error("forkpty failed");
    if (pid_ == 0) {
      dup2(errors[1], STDERR_FILENO);
      if (chdir(directory.c_str()) != 0)
        _exit(127);
      std::vector<char*> args;
      for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    close(errors[1]);
    errors_ = errors[0];
    // Read for as long as the child runs: a terminal that stopped reading would hold the
    // door's console writes back and be measured instead of the door.
    if (readByBench)
      return;
    drain_ = std::thread([this] {
      char chunk[4096];
      while (running_) {
        if (readable(master_, 50) && read(master_, chunk, sizeof chunk) <= 0)
          break;
      }
    });
  }

  ~PtyChild() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      end();
    }
    running_ = false;
    if (drain_.joinable())
      drain_.join();
    close(master_);
    close(errors_);
  }

  // What the child wrote on standard error until the pattern showed, within the bound.
  std::string errorsUntil(const std::regex& pattern, int timeoutMs = 5000) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    char chunk[512];
    while (!std::regex_search(errorText_, pattern) && Clock::now() < deadline &&
           readable(errors_, 100)) {
      const ssize_t count = read(errors_, chunk, sizeof chunk);
      if (count <= 0)
        break;
      errorText_.append(chunk, static_cast<std::size_t>(count));
    }
    return errorText_;
  }

  // Sends a signal and waits for the end; the child's processor use, in seconds.
  double stop(int signal) {
    kill(pid_, signal);
    return end();
  }

  double end() {
    int status = 0;
    rusage usage{};
    while (wait4(pid_, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    ended_ = true;
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
  }

  pid_t pid() const { return pid_; }
  int master() const { return master_; }

 private:
  static double seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  int errors_ = -1;
  bool ended_ = false;
  std::atomic<bool> running_{true};
  std::thread drain_;
  std::string errorText_;
};

// The door on channel 1 with COM1 on a loopback listener of the given kind; options are
// the line setting's own (",bps=0"); console: the --console setting ("" for the default,
// the pty's terminal); readByBench: the door's pty is read by the bench (PtyChild).
class DoorProcess {
 public:
  explicit DoorProcess(const std::string& lineKind = "telnet-listen",
                       const std::string& options = "", const std::string& console = "",
                       bool readByBench = false)
      : bbs_(makeBbs()), child_(arguments(lineKind, options, console), bbs_, readByBench) {
    std::smatch found;
    const std::string errors = child_.errorsUntil(std::regex("on port ([0-9]+)"));
    if (!std::regex_search(errors, found, std::regex("on port ([0-9]+)"))) {
      throw std::runtime_error("the door did not listen: " + errors);
    }
    port_ = static_cast<uint16_t>(std::stoi(found[1]));
  }
  ~DoorProcess() {
    std::error_code ignored;
    fs::remove_all(bbs_, ignored);
  }

  uint16_t port() const { return port_; }
  PtyChild& process() { return child_; }
  const fs::path& directory() const { return bbs_; }

 private:
  static std::vector<std::string> arguments(const std::string& lineKind, const std::string& options,
                                            const std::string& console) {
    std::vector<std::string> argv{doorBinary(), "--com",
                                  "1=" + lineKind + ":127.0.0.1:0" + options};
    if (!console.empty()) {
      argv.push_back("--console");
      argv.push_back(console);
    }
    argv.push_back("1");
    return argv;
  }

  fs::path bbs_;
  PtyChild child_;
  uint16_t port_ = 0;
};

// A loopback TCP client without Nagle's delay, as an interactive client runs.
inline int connectLoopback(uint16_t port, int timeoutMs = 5000) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      const int on = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      return fd;
    }
    close(fd);
    // A listener that is still starting: try again until the bound.
    if (Clock::now() >= deadline)
      throw std::runtime_error("cannot connect");
    poll(nullptr, 0, 5);
  }
}

// A port free right now on loopback, for a baseline program that needs one named.
inline uint16_t freePort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// Reads into seen until done(seen) holds; false on a timeout or the end.
inline bool readUntil(int fd, std::string& seen, int timeoutMs,
                      const std::function<bool(const std::string&)>& done) {
  char chunk[4096];
  while (!done(seen)) {
    if (!readable(fd, timeoutMs))
      return false;
    const ssize_t count = read(fd, chunk, sizeof chunk);
    if (count <= 0)
      return false;
    seen.append(chunk, static_cast<std::size_t>(count));
  }
  return true;
}

// Reads until the bytes read end with the wanted byte; false on a timeout or the end.
inline bool readUntilByte(int fd, char wanted, std::string& seen, int timeoutMs = 2000) {
  return readUntil(fd, seen, timeoutMs,
                   [wanted](const std::string& s) { return !s.empty() && s.back() == wanted; });
}

// Reads until the bytes read hold the wanted one; false on a timeout or the end.
inline bool readUntilContains(int fd, char wanted, std::string& seen, int timeoutMs = 2000) {
  return readUntil(fd, seen, timeoutMs,
                   [wanted](const std::string& s) { return s.find(wanted) != std::string::npos; });
}

// Reads and drops what arrives until the line is quiet for quietMs.
inline void drainUntilQuiet(int fd, int quietMs) {
  char chunk[4096];
  while (readable(fd, quietMs)) {
    if (read(fd, chunk, sizeof chunk) <= 0)
      return;
  }
}

} // namespace bench
