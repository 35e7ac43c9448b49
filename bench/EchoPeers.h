#pragma once
// What the door's figures are set beside on the same loopback: socat echoing through a
// pipe, and a minimal echo server of the kind anyone writes in twenty lines of C (a
// forked child: accept, then read and write until the end). Also the sampling, the
// process figures read from /proc, and strace's system call counts.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "DoorProcess.h"

extern char** environ;

namespace bench {

inline pid_t spawn(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    throw std::runtime_error("cannot start " + args[0]);
  return pid;
}

// socat echoing what it receives: the loopback round trip with a general relay.
class SocatEcho {
 public:
  SocatEcho() : port_(freePort()) {
    pid_ = spawn(
        {"socat", "TCP-LISTEN:" + std::to_string(port_) + ",bind=127.0.0.1,reuseaddr", "PIPE"});
  }
  ~SocatEcho() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  uint16_t port() const { return port_; }
  pid_t pid() const { return pid_; }

 private:
  uint16_t port_;
  pid_t pid_ = -1;
};

// The plainest echo server: blocking accept, read, write.
class MinimalEcho {
 public:
  MinimalEcho() {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 1) != 0)
      throw std::runtime_error("cannot listen");
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    pid_ = fork();
    if (pid_ == 0) {
      const int fd = accept(listener, nullptr, nullptr);
      const int on = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      char buffer[4096];
      ssize_t count;
      while ((count = read(fd, buffer, sizeof buffer)) > 0) {
        if (write(fd, buffer, static_cast<size_t>(count)) != count)
          break;
      }
      _exit(0);
    }
    close(listener);
  }
  ~MinimalEcho() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  uint16_t port() const { return port_; }
  pid_t pid() const { return pid_; }

 private:
  uint16_t port_ = 0;
  pid_t pid_ = -1;
};

inline double percentile(std::vector<double> values, double fraction) {
  if (values.empty())
    return 0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

// One field of /proc/PID/status ("VmRSS", "voluntary_ctxt_switches"), as a number.
inline long statusField(pid_t pid, const std::string& name) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(name + ":", 0) == 0)
      return std::stol(line.substr(name.size() + 1));
  }
  return -1;
}

// Context switches so far: each time the process went to sleep or was put off.
inline long wakeUps(pid_t pid) {
  return statusField(pid, "voluntary_ctxt_switches") +
         statusField(pid, "nonvoluntary_ctxt_switches");
}

// utime + stime of a running process, in seconds (clock-tick resolution).
inline double processorSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int index = 3; fields >> field; ++index) {
    if (index == 14 || index == 15)
      ticks += std::stol(field);
    if (index == 15)
      break;
  }
  return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Time a running process has spent on a processor, in seconds, to the nanosecond
// (/proc/PID/schedstat): for a peer whose whole share is a few clock ticks.
inline double runSeconds(pid_t pid) {
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  double nanoseconds = 0;
  schedstat >> nanoseconds;
  return nanoseconds / 1e9;
}

// strace -f -c attached to a running process; stop() detaches and returns the calls
// counted, by name.
class SyscallCount {
 public:
  explicit SyscallCount(pid_t pid)
      : output_((fs::temp_directory_path() / ("gm_dt10_strace_" + std::to_string(pid))).string()) {
    pid_ = spawn({"strace", "-f", "-c", "-o", output_, "-p", std::to_string(pid)});
    // strace says nothing when it has attached; give it the time it takes.
    poll(nullptr, 0, 500);
  }
  std::map<std::string, long> stop() {
    kill(pid_, SIGINT);
    waitpid(pid_, nullptr, 0);
    std::map<std::string, long> calls;
    std::ifstream summary(output_);
    std::string line;
    while (std::getline(summary, line)) {
      std::istringstream fields(line);
      std::vector<std::string> words;
      for (std::string word; fields >> word;)
        words.push_back(word);
      // % time, seconds, usecs/call, calls, [errors], syscall
      if (words.size() >= 5 && std::isdigit(static_cast<unsigned char>(words[0][0])) &&
          words.back() != "total")
        calls[words.back()] = std::stol(words[3]);
    }
    std::remove(output_.c_str());
    return calls;
  }
  static long total(const std::map<std::string, long>& calls) {
    long sum = 0;
    for (const auto& [name, count] : calls)
      sum += count;
    return sum;
  }

 private:
  std::string output_;
  pid_t pid_ = -1;
};

// The bytes of the door's echo that are not part of an escape sequence (ESC [ ... final).
inline std::string withoutEscapes(std::string_view bytes) {
  std::string text;
  bool inSequence = false;
  bool sawBracket = false;
  for (char c : bytes) {
    if (c == '\x1b') {
      inSequence = true;
      sawBracket = false;
      continue;
    }
    if (inSequence) {
      if (!sawBracket && c == '[') {
        sawBracket = true;
        continue;
      }
      if (c >= 0x40 && c <= 0x7e)
        inSequence = false;
      continue;
    }
    text += c;
  }
  return text;
}

} // namespace bench
